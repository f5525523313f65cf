#pragma once

#include <vector>

#include "ui/Geometry.h"

// How a control docks into its parent. Top and Bottom keep the control's
// height and take the parent's remaining width; Left and Right keep its
// width and take the remaining height; Client fills what is left; None
// keeps the control's bounds.
enum class Align { None, Top, Bottom, Left, Right, Client };

struct AlignItem {
    Align align = Align::None;
    Rect bounds;  // current bounds; gives the kept height or width
    Margins margins;
    bool alignWithMargins = false;
    bool visible = true;
};

// The bounds of every item in `client`, in the items' order. Docking runs
// Top, Bottom, Left, Right, then Client, each group in list order, as a form
// lays out its controls; hidden items take no space and keep their bounds.
std::vector<Rect> ArrangeAligned(const Rect& client, const std::vector<AlignItem>& items);
