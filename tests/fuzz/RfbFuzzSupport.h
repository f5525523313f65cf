#pragma once

// Shared by the RFB fuzzers: a session past the handshake of a small desktop,
// a JPEG stand-in that only checks its area, and a hard check that aborts.

#include <cstdlib>

#include "rfb/RfbError.h"
#include "tests/unit/RfbTestSupport.h"

namespace rfb_fuzz {

inline void Require(bool condition) {
    if (!condition) std::abort();
}

// Paints the area it is given when the data starts like a JPEG file.
class CheckingJpeg : public rfb::JpegDecoder {
public:
    bool Decode(const std::uint8_t* data, std::size_t size, rfb::PixelBuffer& target, const rfb::Rect& area) override {
        Require(target.Contains(area));
        if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return false;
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
