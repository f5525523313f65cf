#pragma once

// Shared by the RFB fuzzers: a session past the handshake of a small desktop,
// a JPEG stand-in that only checks its area, and a hard check that aborts.

#include <cstdlib>

#include "rfb/JpegHeader.h"
#include "rfb/RfbError.h"
#include "tests/unit/RfbTestSupport.h"

namespace rfb_fuzz {

inline void Require(bool condition) {
    if (!condition) std::abort();
}

// Paints the area it is given. Only a picture whose header gives that
// area's size may reach a platform decoder, which believes the header.
class CheckingJpeg : public rfb::JpegDecoder {
public:
    bool Decode(const std::uint8_t* data, std::size_t size, rfb::PixelBuffer& target, const rfb::Rect& area) override {
        Require(target.Contains(area));
        Require(rfb::JpegFits(data, size, area.width, area.height));
        target.Fill(area, 0x808080);
        return true;
    }
};

// A listener that refuses framebuffers beyond 512 pixels a side, so that a
// fuzzed resize cannot exhaust memory.
class FuzzListener : public rfb_test::RecordingListener {
public:
    FuzzListener() { maxSide = 512; }
};

}  // namespace rfb_fuzz
