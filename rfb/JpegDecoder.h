#pragma once

// Tight sends photographic areas as JPEG. The core leaves decoding to the
// platform (WIC in the Windows viewer) through this interface.

#include <cstddef>
#include <cstdint>

#include "rfb/PixelBuffer.h"

namespace rfb {

class JpegDecoder {
public:
    virtual ~JpegDecoder() = default;
    // Decodes a JPEG image of exactly `area`'s size into `area` of `target`
    // (which contains it). Returns false when the data is no such image.
    virtual bool Decode(const std::uint8_t* data, std::size_t size, PixelBuffer& target, const Rect& area) = 0;
};

}  // namespace rfb
