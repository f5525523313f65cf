/*
 * Computes where the remote picture lies in the client area and converts points and rectangles
 * between the two. LayOut makes the ViewLayout that the conversions take, so painting and mouse
 * input agree only if they use the same one. Points are clamped to the source, while rectangles
 * are clipped and widened to whole pixels. Products are formed in 64 bits before dividing, so
 * large sizes do not overflow.
 */
#include "vncviewer/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace viewer {

ViewLayout LayOut(const rfb::Rect& source, int clientWidth, int clientHeight, bool scale) {
    // The target starts empty and stays so when there is nothing to show; the conversions below
    // test for that before they divide.
    ViewLayout layout{source, {}};
    if (source.Empty() || clientWidth <= 0 || clientHeight <= 0) return layout;
    int width = source.width;
    int height = source.height;
    if (scale) {
        // Compare w/h ratios in integers: source.w * client.h vs client.w * source.h.
        const std::int64_t lhs = std::int64_t{source.width} * clientHeight;
        const std::int64_t rhs = std::int64_t{clientWidth} * source.height;
        // The source is relatively wider than the client area, or equal, so the width is the
        // limit. For 1920x1080 in 1000x1000, 1920000 >= 1080000: the width is 1000, the height
        // 562.5 rounded to 563, and y becomes 218.
        if (lhs >= rhs) {
            width = clientWidth;
            height = static_cast<int>(std::max<std::int64_t>(1, (std::int64_t{clientWidth} * source.height + source.width / 2) / source.width));
        } else {
            height = clientHeight;
            width = static_cast<int>(std::max<std::int64_t>(1, (std::int64_t{clientHeight} * source.width + source.height / 2) / source.height));
        }
        width = std::min(width, clientWidth);
        height = std::min(height, clientHeight);
    }
    layout.target.width = width;
    layout.target.height = height;
    layout.target.x = width < clientWidth ? (clientWidth - width) / 2 : 0;
    layout.target.y = height < clientHeight ? (clientHeight - height) / 2 : 0;
    return layout;
}

Point WindowToFramebuffer(const ViewLayout& layout, int x, int y) {
    const rfb::Rect& s = layout.source;
    const rfb::Rect& t = layout.target;
    if (s.Empty() || t.Empty()) return {s.x, s.y};
    const std::int64_t fx = (std::int64_t{x - t.x} * s.width) / t.width;
    const std::int64_t fy = (std::int64_t{y - t.y} * s.height) / t.height;
    // Points in the border around the picture land on its nearest edge. With a source 1920 wide
    // drawn 960 wide at x 0, 100 gives 200, -5 gives 0 and 960 gives 1919.
    return {s.x + static_cast<int>(std::clamp<std::int64_t>(fx, 0, s.width - 1)),
            s.y + static_cast<int>(std::clamp<std::int64_t>(fy, 0, s.height - 1))};
}

namespace {

// One axis of the mapping. A span [from, to) of `length` pixels starting at
// `start` on one side becomes the span of whole pixels on the other side
// that it touches, where the sides have `fromLength` and `toLength` pixels:
// from floor(from * toLength / fromLength) to ceil(to * toLength / fromLength).
struct Span {
    int from = 0;
    int to = 0;
};

Span MapSpan(Span span, int fromStart, int fromLength, int toStart, int toLength) {
    // Clipping first keeps the offsets from going negative, so the integer division below really
    // rounds down.
    span.from = std::max(span.from, fromStart);
    span.to = std::min(span.to, fromStart + fromLength);
    if (span.from >= span.to || fromLength <= 0 || toLength <= 0) return {};
    const std::int64_t lower = std::int64_t{span.from - fromStart} * toLength;
    const std::int64_t upper = std::int64_t{span.to - fromStart} * toLength;
    // Going from 3 pixels to 2, the span [1, 2) gives 2 / 3 = 0 and (4 + 2) / 3 = 2: this one
    // pixel touches both target pixels, and rounding to nearest could miss one.
    return {toStart + static_cast<int>(lower / fromLength), toStart + static_cast<int>((upper + fromLength - 1) / fromLength)};
}

// The axes are independent, so each is mapped alone; a miss on either one makes the whole result
// empty.
rfb::Rect MapRect(const rfb::Rect& rect, const rfb::Rect& from, const rfb::Rect& to) {
    if (rect.Empty() || from.Empty() || to.Empty()) return {};
    const Span x = MapSpan({rect.x, rect.x + rect.width}, from.x, from.width, to.x, to.width);
    const Span y = MapSpan({rect.y, rect.y + rect.height}, from.y, from.height, to.y, to.height);
    if (x.from >= x.to || y.from >= y.to) return {};
    return {x.from, y.from, x.to - x.from, y.to - y.from};
}

}  // namespace

rfb::Rect FramebufferToWindow(const ViewLayout& layout, const rfb::Rect& changed) {
    return MapRect(changed, layout.source, layout.target);
}

rfb::Rect WindowToFramebufferArea(const ViewLayout& layout, const rfb::Rect& area) {
    return MapRect(area, layout.target, layout.source);
}

rfb::Rect Union(const rfb::Rect& a, const rfb::Rect& b) {
    // Two empty rectangles give the default one, so no stray position of an empty input is passed
    // on.
    if (a.Empty()) return b.Empty() ? rfb::Rect{} : b;
    if (b.Empty()) return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

std::int32_t AspectTimes100(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // Widened before multiplying by 100; 1280x1024 gives 125.
    return static_cast<std::int32_t>(std::int64_t{width} * 100 / height);
}

// The index is not compared with the number of screens that exist; the caller has to do that.
std::optional<std::size_t> ScreenIndexForChoice(std::int32_t value) {
    switch (value) {
        case 0: return 0;
        case 1: return 1;
        case 2:
        case 3: return 2;
        default: return std::nullopt;
    }
}

}  // namespace viewer
