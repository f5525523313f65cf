/*
 * Turns screen layouts and cursor images from the wire into plain structs. Both cursor readers get
 * a sized, fully transparent shape from EmptyShapeFor, take their data from the reader as whole
 * blocks, and then set pixels through BitAt. ScreenArea works on an already read layout and falls
 * back to the whole desktop when a screen gives no usable area.
 */
#include "rfb/PseudoEncodings.h"

#include <algorithm>

#include "rfb/RfbError.h"

namespace rfb {
namespace {

// PixelFromBgr and PixelFromRgb leave the top byte 0; this sets it to alpha 255.
constexpr std::uint32_t kOpaque = 0xFF000000u;

CursorShape EmptyShapeFor(const Rect& header) {
    // Checked before anything is allocated, which caps a shape at 512 x 512 pixels. It also comes
    // before the empty test, so 600 x 0 is an error and not a hidden cursor.
    if (header.width > kMaxCursorSize || header.height > kMaxCursorSize) {
        ThrowProtocolError("The server sent a cursor larger than " + std::to_string(kMaxCursorSize) + " pixels.");
    }
    CursorShape shape;
    if (header.Empty()) return shape;
    shape.width = header.width;
    shape.height = header.height;
    // A hot spot past the edge moves to the last column or row: x 40 in a cursor 32 wide becomes
    // 31.
    shape.hotX = std::min(header.x, header.width - 1);
    shape.hotY = std::min(header.y, header.height - 1);
    shape.pixels.resize(static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height));
    return shape;
}

bool BitAt(const std::uint8_t* rows, std::size_t rowBytes, int x, int y) {
    // For x = 10 this takes byte 1 of the row and shifts by 5, giving the third bit from the top.
    return (rows[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) / 8] >> (7 - x % 8)) & 1u;
}

}  // namespace

std::vector<Screen> ReadScreenLayout(ByteReader& in) {
    const std::size_t count = in.U8();
    in.Skip(3);
    // The count is one byte, so this asks for at most 255 * 16 = 4080 bytes. A count of 0 gives an
    // empty list.
    const std::uint8_t* bytes = in.Bytes(count * 16);
    std::vector<Screen> screens(count);
    for (Screen& screen : screens) {
        auto u16 = [&](int at) { return (bytes[at] << 8) | bytes[at + 1]; };
        auto u32 = [&](int at) {
            return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                   (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        };
        screen.id = u32(0);
        screen.area = Rect{u16(4), u16(6), u16(8), u16(10)};
        screen.flags = u32(12);
        bytes += 16;
    }
    return screens;
}

Rect ScreenArea(const std::vector<Screen>& screens, std::size_t index, int width, int height) {
    const Rect whole{0, 0, width, height};
    if (screens.size() < 2 || index >= screens.size()) return whole;
    const Rect& area = screens[index].area;
    const int left = std::clamp(area.x, 0, width);
    const int top = std::clamp(area.y, 0, height);
    // Both edges are clamped, not the width: a screen at x 1800 and 400 wide on a 1920 desktop
    // keeps 1800..1920, so its width becomes 120.
    const int right = std::clamp(area.x + area.width, 0, width);
    const int bottom = std::clamp(area.y + area.height, 0, height);
    if (right <= left || bottom <= top) return whole;
    return Rect{left, top, right - left, bottom - top};
}

CursorShape ReadRichCursor(ByteReader& in, const Rect& header) {
    CursorShape shape = EmptyShapeFor(header);
    // An empty header reads nothing from the stream.
    if (header.Empty()) return shape;
    const std::size_t count = shape.pixels.size();
    // Rounds up to whole bytes: a width of 17 needs 3 bytes a row.
    const std::size_t maskRowBytes = (static_cast<std::size_t>(shape.width) + 7) / 8;
    const std::uint8_t* pixels = in.Bytes(count * 4);
    const std::uint8_t* mask = in.Bytes(maskRowBytes * static_cast<std::size_t>(shape.height));
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * shape.width + x;
            // Masked-out pixels lose their colour as well as their alpha, whatever the server sent
            // for them.
            shape.pixels[i] = BitAt(mask, maskRowBytes, x, y) ? (PixelFromBgr(pixels + i * 4) | kOpaque) : 0;
        }
    }
    return shape;
}

CursorShape ReadXCursor(ByteReader& in, const Rect& header) {
    CursorShape shape = EmptyShapeFor(header);
    if (header.Empty()) return shape;
    const std::size_t rowBytes = (static_cast<std::size_t>(shape.width) + 7) / 8;
    const std::uint8_t* colours = in.Bytes(6);
    const std::uint32_t foreground = PixelFromRgb(colours) | kOpaque;
    const std::uint32_t background = PixelFromRgb(colours + 3) | kOpaque;
    const std::uint8_t* picture = in.Bytes(rowBytes * static_cast<std::size_t>(shape.height));
    const std::uint8_t* mask = in.Bytes(rowBytes * static_cast<std::size_t>(shape.height));
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * shape.width + x;
            // A set picture bit picks the first colour sent. Pixels outside the mask keep the 0
            // that resize gave them.
            if (BitAt(mask, rowBytes, x, y)) shape.pixels[i] = BitAt(picture, rowBytes, x, y) ? foreground : background;
        }
    }
    return shape;
}

}  // namespace rfb
