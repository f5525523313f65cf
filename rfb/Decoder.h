#pragma once

// One decoder per rectangle encoding. A decoder lives as long as the
// connection (the zlib-based ones keep their streams between rectangles) and
// decodes one rectangle at a time, piece by piece, as bytes arrive.

#include <cstdint>
#include <memory>

#include "rfb/ByteReader.h"
#include "rfb/JpegDecoder.h"
#include "rfb/PixelBuffer.h"

namespace rfb {

class Decoder {
public:
    virtual ~Decoder() = default;

    // Starts a rectangle; the session has checked that it lies inside the
    // framebuffer.
    virtual void Begin(const Rect& rect) = 0;

    // Decodes the next piece of the current rectangle from `in` and returns
    // true when the rectangle is complete. A piece is read whole before the
    // decoder changes its own state: when `in` runs short (NeedMoreData) the
    // session calls again later with the same bytes and more, and the piece
    // starts over, rewriting only the pixels it had already written.
    // Malformed data throws RfbError.
    virtual bool Step(ByteReader& in, PixelBuffer& framebuffer) = 0;
};

// The decoder of a rectangle encoding, or null for one this core does not
// implement. `jpeg` may be null: Tight's JPEG rectangles then fail cleanly.
// `zywrleLevel` points at the wavelet level the server uses for ZYWRLE (see
// ZywrleLevel) and must outlive the decoder.
std::unique_ptr<Decoder> MakeDecoder(std::int32_t encoding, JpegDecoder* jpeg, const int* zywrleLevel);

}  // namespace rfb
