/*
 * Works out the screen layout for a new desktop size, writes it as a SetDesktopSize message and
 * words the server's refusal for the user. LayoutForSize produces the kind of screen list that
 * AppendSetDesktopSize sends. The functions keep no state, and the message goes behind whatever
 * the buffer already holds.
 */
#include "rfb/DesktopResize.h"

#include <algorithm>

#include "rfb/WireWriter.h"

namespace rfb {

using namespace wire;

std::vector<Screen> LayoutForSize(const std::vector<Screen>& screens, int width, int height) {
    if (screens.size() <= 1) {
        Screen whole = screens.empty() ? Screen{} : screens.front();
        whole.area = Rect{0, 0, width, height};
        return {whole};
    }
    std::vector<Screen> layout;
    for (Screen screen : screens) {
        // A screen that starts at or past the new edge would have nothing left, and skipping it
        // keeps the sizes below above zero. Shrinking to width 1000 cuts a screen at x 960 to at
        // most 40 pixels.
        if (screen.area.x >= width || screen.area.y >= height) continue;
        screen.area.width = std::min(screen.area.width, width - screen.area.x);
        screen.area.height = std::min(screen.area.height, height - screen.area.y);
        layout.push_back(screen);
    }
    if (layout.empty()) layout.push_back(Screen{screens.front().id, Rect{0, 0, width, height}, screens.front().flags});
    return layout;
}

void AppendSetDesktopSize(std::vector<std::uint8_t>& out, int width, int height, const std::vector<Screen>& screens) {
    // The count travels in one byte; the loop uses the same capped number, so header and entries
    // agree.
    const std::size_t count = std::min<std::size_t>(screens.size(), 255);
    U8(out, kMessageSetDesktopSize);
    U8(out, 0);
    U16(out, Clamp16(width));
    U16(out, Clamp16(height));
    U8(out, static_cast<unsigned>(count));
    U8(out, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const Screen& screen = screens[i];
        U32(out, screen.id);
        U16(out, Clamp16(screen.area.x));
        U16(out, Clamp16(screen.area.y));
        U16(out, Clamp16(screen.area.width));
        U16(out, Clamp16(screen.area.height));
        U32(out, screen.flags);
    }
}

std::string DesktopSizeRefusal(int status) {
    switch (status) {
        case 0: return "";
        case 1: return "The server does not allow this viewer to resize its desktop.";
        case 2: return "The server could not resize its desktop: it is out of resources.";
        case 3: return "The server could not resize its desktop: it found the screen layout invalid.";
        default: return "The server could not resize its desktop (error " + std::to_string(status) + ").";
    }
}

}  // namespace rfb
