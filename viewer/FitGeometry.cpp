#include "viewer/FitGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

int CutToward0Within(double value, int limit) {
    // value lies in [0, limit] up to rounding; the clamp keeps the cast defined.
    return std::clamp(static_cast<int>(std::min(value, static_cast<double>(limit))), 0, limit);
}

}  // namespace

FitResult FitViewer(int panelWidth, int panelHeight, double aspectRatio) {
    const int w = std::max(panelWidth, 0);
    const int h = std::max(panelHeight, 0);
    const double r = std::isfinite(aspectRatio) && aspectRatio > 0.0 ? aspectRatio : 1.0;
    // With h == 0 the panel's own ratio is infinite (or undefined for 0 x 0)
    // and the comparison false; testing h first avoids dividing by zero.
    const bool widthBound = h > 0 && r > static_cast<double>(w) / static_cast<double>(h);
    FitResult fit;
    if (widthBound) {
        fit.cx = w;
        fit.cy = CutToward0Within(static_cast<double>(w) / r, h);
    } else {
        fit.cx = CutToward0Within(r * static_cast<double>(h), w);
        fit.cy = h;
    }
    fit.x = (w - fit.cx) / 2;
    fit.y = (h - fit.cy) / 2;
    return fit;
}

double AspectFromReport(std::int32_t value) { return value / 100.0; }

ScreenButtons VisibleScreenButtons(int monitorCount) {
    return {monitorCount == 2 || monitorCount == 3, monitorCount == 3};
}
