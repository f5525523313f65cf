/*
 * Turns an encoding number into a newly made decoder, handing the JPEG decoder only to Tight and
 * the wavelet level only to ZYWRLE; a number without a case gives null.
 */
#include "rfb/Decoder.h"

#include "rfb/Decoders.h"
#include "rfb/Encodings.h"

namespace rfb {

std::unique_ptr<Decoder> MakeDecoder(std::int32_t number, JpegDecoder* jpeg, const int* zywrleLevel) {
    // The cases match the numbers IsImplementedEncoding accepts, which PreferredEncodings offers;
    // a new encoding needs both.
    switch (number) {
        case encoding::kRaw: return MakeRawDecoder();
        case encoding::kCopyRect: return MakeCopyRectDecoder();
        case encoding::kRre: return MakeRreDecoder();
        case encoding::kHextile: return MakeHextileDecoder();
        case encoding::kZlib: return MakeZlibDecoder();
        case encoding::kZrle: return MakeZrleDecoder();
        case encoding::kZywrle: return MakeZywrleDecoder(zywrleLevel);
        case encoding::kTight: return MakeTightDecoder(jpeg);
        default: return nullptr;
    }
}

}  // namespace rfb
