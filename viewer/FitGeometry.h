#pragma once

// Where an embedded viewer sits in its host panel, and which screen buttons
// its toolbar shows. Portable, so the arithmetic is table-tested natively.

#include <cstdint>

// The viewer's rectangle in the host panel's client coordinates.
struct FitResult {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    bool operator==(const FitResult&) const = default;
};

// As large as the panel allows at the viewer's aspect ratio (width / height
// of the remote picture), centred. With w, h the panel's client size and r
// the ratio: when r > w / h (floating-point), cx = w and cy = w / r, else
// cx = r * h and cy = h; fractions are cut toward zero; x = (w - cx) / 2 and
// y = (h - cy) / 2 in integers. A panel of height 0 gives 0 x 0.
// A ratio that is not a positive finite number (0, negative, NaN, infinity:
// a viewer may report anything) counts as 1.0, the ratio assumed before any
// report, and a negative panel size counts as 0, so the result always lies
// inside the panel.
FitResult FitViewer(int panelWidth, int panelHeight, double aspectRatio);

// The viewer reports its ratio times 100 (177 stands for 1.77).
double AspectFromReport(std::int32_t value);

// Screen 1 is always shown; screens 2 and 3 only for a remote desktop with
// exactly that many screens (0, 1, 4 or more show screen 1 alone, as the
// viewer offers no choice beyond three).
struct ScreenButtons {
    bool mon2 = false;
    bool mon3 = false;
    bool operator==(const ScreenButtons&) const = default;
};
ScreenButtons VisibleScreenButtons(int monitorCount);
