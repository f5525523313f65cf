#include "vncviewer/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace viewer {

ViewLayout LayOut(const rfb::Rect& source, int clientWidth, int clientHeight, bool scale) {
    ViewLayout layout{source, {}};
    if (source.Empty() || clientWidth <= 0 || clientHeight <= 0) return layout;
    int width = source.width;
    int height = source.height;
    if (scale) {
        // Compare w/h ratios in integers: source.w * client.h vs client.w * source.h.
        const std::int64_t lhs = std::int64_t{source.width} * clientHeight;
        const std::int64_t rhs = std::int64_t{clientWidth} * source.height;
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
    return {s.x + static_cast<int>(std::clamp<std::int64_t>(fx, 0, s.width - 1)),
            s.y + static_cast<int>(std::clamp<std::int64_t>(fy, 0, s.height - 1))};
}

rfb::Rect FramebufferToWindow(const ViewLayout& layout, const rfb::Rect& changed) {
    const rfb::Rect& s = layout.source;
    const rfb::Rect& t = layout.target;
    const int left = std::max(changed.x, s.x);
    const int top = std::max(changed.y, s.y);
    const int right = std::min(changed.x + changed.width, s.x + s.width);
    const int bottom = std::min(changed.y + changed.height, s.y + s.height);
    if (left >= right || top >= bottom || t.Empty()) return {};
    const bool oneToOne = t.width == s.width && t.height == s.height;
    const int margin = oneToOne ? 0 : 1;
    auto scaleX = [&](int fx, bool up) {
        const std::int64_t n = std::int64_t{fx - s.x} * t.width;
        return t.x + static_cast<int>(up ? (n + s.width - 1) / s.width : n / s.width);
    };
    auto scaleY = [&](int fy, bool up) {
        const std::int64_t n = std::int64_t{fy - s.y} * t.height;
        return t.y + static_cast<int>(up ? (n + s.height - 1) / s.height : n / s.height);
    };
    const int x0 = std::max(t.x, scaleX(left, false) - margin);
    const int y0 = std::max(t.y, scaleY(top, false) - margin);
    const int x1 = std::min(t.x + t.width, scaleX(right, true) + margin);
    const int y1 = std::min(t.y + t.height, scaleY(bottom, true) + margin);
    return {x0, y0, x1 - x0, y1 - y0};
}

rfb::Rect Union(const rfb::Rect& a, const rfb::Rect& b) {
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
    return static_cast<std::int32_t>(std::int64_t{width} * 100 / height);
}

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
