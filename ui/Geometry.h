#pragma once

// Plain geometry of the component layer, in device pixels unless a name says
// otherwise. Portable: layout is computed by pure functions on these.

#include <algorithm>

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    static constexpr Rect FromSize(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr bool Intersects(const Rect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    constexpr Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    constexpr Rect Inset(int dx, int dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
    bool operator==(const Rect&) const = default;
};

// A window's bounds moved and, where they do not fit, shrunk into a work area
// (a monitor less its task bar): never larger than it, never off it.
constexpr Rect FitIntoWorkArea(const Rect& window, const Rect& work) {
    const int width = std::min(window.Width(), work.Width());
    const int height = std::min(window.Height(), work.Height());
    const int left = std::clamp(window.left, work.left, work.right - width);
    const int top = std::clamp(window.top, work.top, work.bottom - height);
    return Rect::FromSize(left, top, width, height);
}

// The same, centred in the work area (a window's first place).
constexpr Rect CentreInWorkArea(Size window, const Rect& work) {
    return FitIntoWorkArea(Rect::FromSize(work.left + (work.Width() - window.width) / 2,
                                          work.top + (work.Height() - window.height) / 2, window.width, window.height),
                           work);
}

// Space kept free around a control that aligns with margins.
struct Margins {
    int left = 3;
    int top = 3;
    int right = 3;
    int bottom = 3;
    bool operator==(const Margins&) const = default;
};

constexpr Margins NoMargins() { return {0, 0, 0, 0}; }

// Sizes in the design are at 96 DPI; windows scale them by their own DPI.
constexpr int ScaleForDpi(int pixelsAt96, unsigned dpi) {
    const long long scaled = static_cast<long long>(pixelsAt96) * dpi;
    return static_cast<int>(scaled >= 0 ? (scaled + 48) / 96 : -((-scaled + 48) / 96));
}

constexpr Margins ScaleForDpi(const Margins& m, unsigned dpi) {
    return {ScaleForDpi(m.left, dpi), ScaleForDpi(m.top, dpi), ScaleForDpi(m.right, dpi), ScaleForDpi(m.bottom, dpi)};
}
