#pragma once

// Where the remote picture goes in the window, and back. Portable.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "rfb/PixelBuffer.h"

namespace viewer {

// `source`: the part of the framebuffer shown (the whole desktop or one
// screen); `target`: where it is drawn in the window's client area.
struct ViewLayout {
    rfb::Rect source;
    rfb::Rect target;
    bool operator==(const ViewLayout&) const = default;
};

// Scaled: the largest size of the source's aspect that fits the client
// area, centred (so the window the host fitted to that aspect shows the
// picture edge to edge, 1:1 when the sizes match). Unscaled: 1:1, centred
// where the client area is larger, from the top left where it is smaller.
ViewLayout LayOut(const rfb::Rect& source, int clientWidth, int clientHeight, bool scale);

// The framebuffer point under a window point, clamped to the source.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};
Point WindowToFramebuffer(const ViewLayout& layout, int x, int y);

// A scaled picture is drawn by area averaging (vncviewer/PictureScaler.h):
// window pixel i of the target covers the framebuffer span from
// i * source / target to (i + 1) * source / target, per axis. A window pixel
// depends on exactly the framebuffer pixels that span touches, whatever part
// of the window is being painted, so a partial repaint draws the same pixels
// as a full one. Both functions below follow that rule; 1:1 maps exactly.

// The window pixels whose colour depends on the changed framebuffer
// rectangle: what must be repainted. Empty when it lies outside the source.
rfb::Rect FramebufferToWindow(const ViewLayout& layout, const rfb::Rect& changed);

// The framebuffer pixels that the window pixels of `area` are made from
// (area is clipped to the target first); empty when it misses the target.
rfb::Rect WindowToFramebufferArea(const ViewLayout& layout, const rfb::Rect& area);

// The smallest rectangle holding both (an empty one adds nothing).
rfb::Rect Union(const rfb::Rect& a, const rfb::Rect& b);

// Width divided by height, times 100, truncated (1920x1080 gives 177).
std::int32_t AspectTimes100(int width, int height);

// The screen the host asks for with the value of its "show screen" request:
// 0, 1 and 3 are the first, second and third screen (2 is taken as the
// third as well); every other value asks for nothing.
std::optional<std::size_t> ScreenIndexForChoice(std::int32_t value);

}  // namespace viewer
