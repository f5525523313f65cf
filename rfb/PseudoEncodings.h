#pragma once

// The data of the pseudo-encodings that carry some: the screen layout of
// ExtendedDesktopSize and the cursor shapes of Cursor and XCursor.

#include <cstdint>
#include <vector>

#include "rfb/ByteReader.h"
#include "rfb/PixelBuffer.h"

namespace rfb {

struct Screen {
    std::uint32_t id = 0;
    Rect area;
    std::uint32_t flags = 0;
    bool operator==(const Screen&) const = default;
};

// Reads ExtendedDesktopSize's data: a count, 3 bytes of padding, then id,
// x, y, width, height and flags of each screen.
std::vector<Screen> ReadScreenLayout(ByteReader& in);

// The area of screen `index` (0-based, in the server's order) clipped to a
// width x height desktop; the whole desktop when there is no such screen,
// when the desktop has only one, or when the screen lies outside.
Rect ScreenArea(const std::vector<Screen>& screens, std::size_t index, int width, int height);

// A cursor image for local drawing: pixels 0xAARRGGBB, alpha 255 where the
// cursor shows and 0 where it is transparent. An empty shape hides the cursor.
struct CursorShape {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const CursorShape&) const = default;
};

inline constexpr int kMaxCursorSize = 512;

// `header` is the rectangle header: x, y the hot spot, width and height the
// size. Cursor sends 4-byte pixels and a 1-bit mask; XCursor sends two RGB
// colours, a 1-bit picture choosing between them and a 1-bit mask. Mask rows
// are padded to whole bytes, the first pixel in the high bit.
CursorShape ReadRichCursor(ByteReader& in, const Rect& header);
CursorShape ReadXCursor(ByteReader& in, const Rect& header);

}  // namespace rfb
