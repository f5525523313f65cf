#pragma once

// The bytes of the messages a client sends, appended to `out`.

#include <cstdint>
#include <string_view>
#include <vector>

#include "rfb/PixelBuffer.h"

namespace rfb {

struct PixelFormat {
    std::uint8_t bitsPerPixel = 32;
    std::uint8_t depth = 24;
    bool bigEndian = false;
    bool trueColour = true;
    std::uint16_t redMax = 255;
    std::uint16_t greenMax = 255;
    std::uint16_t blueMax = 255;
    std::uint8_t redShift = 16;
    std::uint8_t greenShift = 8;
    std::uint8_t blueShift = 0;

    bool operator==(const PixelFormat&) const = default;
};

// What the viewer always asks for: 32-bit true colour, little-endian,
// 0x00RRGGBB, the memory layout of PixelBuffer. The decoders rely on it.
inline constexpr PixelFormat kViewerPixelFormat{};

PixelFormat ReadPixelFormat(const std::uint8_t* sixteenBytes);

void AppendSetPixelFormat(std::vector<std::uint8_t>& out, const PixelFormat& format);
void AppendSetEncodings(std::vector<std::uint8_t>& out, const std::vector<std::int32_t>& encodings);
void AppendUpdateRequest(std::vector<std::uint8_t>& out, bool incremental, const Rect& area);
void AppendKeyEvent(std::vector<std::uint8_t>& out, std::uint32_t keysym, bool down);
// Bit 0 left, 1 middle, 2 right, 3 and 4 wheel up and down. Coordinates
// outside 0..65535 are clamped.
void AppendPointerEvent(std::vector<std::uint8_t>& out, int x, int y, std::uint8_t buttons);
// Latin-1 text with "\n" line ends, as RFB carries it.
void AppendClientCutText(std::vector<std::uint8_t>& out, std::string_view latin1);

}  // namespace rfb
