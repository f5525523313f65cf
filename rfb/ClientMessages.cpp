/*
 * Lays out client messages in the byte order and field order the RFB protocol fixes, each led by
 * its type number. The functions only append to the caller's buffer, so several messages can be
 * gathered in one and keep their call order.
 */
#include "rfb/ClientMessages.h"

#include <algorithm>

#include "rfb/WireWriter.h"

namespace rfb {

using namespace wire;

// Reads bytes 0 to 12 without a length check, so the caller must have them at hand; the last three
// of the sixteen are padding. Maxima are big-endian: 0x00 0xFF is 255.
PixelFormat ReadPixelFormat(const std::uint8_t* b) {
    PixelFormat format;
    format.bitsPerPixel = b[0];
    format.depth = b[1];
    format.bigEndian = b[2] != 0;
    format.trueColour = b[3] != 0;
    format.redMax = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
    format.greenMax = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
    format.blueMax = static_cast<std::uint16_t>((b[8] << 8) | b[9]);
    format.redShift = b[10];
    format.greenShift = b[11];
    format.blueShift = b[12];
    return format;
}

void AppendSetPixelFormat(std::vector<std::uint8_t>& out, const PixelFormat& format) {
    U8(out, 0);
    Padding(out, 3);
    U8(out, format.bitsPerPixel);
    U8(out, format.depth);
    U8(out, format.bigEndian ? 1 : 0);
    U8(out, format.trueColour ? 1 : 0);
    U16(out, format.redMax);
    U16(out, format.greenMax);
    U16(out, format.blueMax);
    U8(out, format.redShift);
    U8(out, format.greenShift);
    U8(out, format.blueShift);
    // Fills the format up to 16 bytes, which makes the message 20.
    Padding(out, 3);
}

void AppendSetEncodings(std::vector<std::uint8_t>& out, const std::vector<std::int32_t>& encodings) {
    U8(out, 2);
    Padding(out, 1);
    // The count field has 16 bits. The loop stops at the same limit, so count and entries agree:
    // 70000 encodings send 65535.
    U16(out, static_cast<unsigned>(std::min<std::size_t>(encodings.size(), 65535)));
    // The cast keeps the bits of negative encodings: -239 goes out as 0xFFFFFF11.
    for (std::size_t i = 0; i < encodings.size() && i < 65535; ++i) U32(out, static_cast<std::uint32_t>(encodings[i]));
}

void AppendUpdateRequest(std::vector<std::uint8_t>& out, bool incremental, const Rect& area) {
    U8(out, 3);
    U8(out, incremental ? 1 : 0);
    U16(out, Clamp16(area.x));
    U16(out, Clamp16(area.y));
    U16(out, Clamp16(area.width));
    U16(out, Clamp16(area.height));
}

void AppendKeyEvent(std::vector<std::uint8_t>& out, std::uint32_t keysym, bool down) {
    U8(out, 4);
    U8(out, down ? 1 : 0);
    Padding(out, 2);
    U32(out, keysym);
}

void AppendPointerEvent(std::vector<std::uint8_t>& out, int x, int y, std::uint8_t buttons) {
    U8(out, 5);
    U8(out, buttons);
    U16(out, Clamp16(x));
    U16(out, Clamp16(y));
}

void AppendClientCutText(std::vector<std::uint8_t>& out, std::string_view latin1) {
    U8(out, 6);
    Padding(out, 3);
    // The length counts the text's bytes alone: "abc" gives 3 in an 11-byte message.
    U32(out, static_cast<std::uint32_t>(latin1.size()));
    out.insert(out.end(), latin1.begin(), latin1.end());
}

}  // namespace rfb
