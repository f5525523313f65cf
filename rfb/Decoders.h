#pragma once

// The factories of the individual decoders, one source file each.

#include <memory>

#include "rfb/Decoder.h"

namespace rfb {

std::unique_ptr<Decoder> MakeRawDecoder();
std::unique_ptr<Decoder> MakeCopyRectDecoder();
std::unique_ptr<Decoder> MakeRreDecoder();
std::unique_ptr<Decoder> MakeHextileDecoder();
std::unique_ptr<Decoder> MakeZlibDecoder();
std::unique_ptr<Decoder> MakeZrleDecoder();
std::unique_ptr<Decoder> MakeZywrleDecoder(const int* waveletLevel);
std::unique_ptr<Decoder> MakeTightDecoder(JpegDecoder* jpeg);

}  // namespace rfb
