#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "ui/Geometry.h"

// A flow panel's arrangement: children left to right in their order,
// wrapping to a new row when the next one would cross the right edge (a
// child wider than the panel still gets a row of its own). Each child keeps
// its size and its margins around it; a row is as tall as its tallest child.
struct FlowItem {
    Size size;
    Margins margins;
    bool visible = true;
};

struct FlowRow {
    std::size_t first = 0;  // index of the row's first item
    int top = 0;
    int bottom = 0;
};

struct FlowArrangement {
    std::vector<Rect> bounds;  // hidden items get an empty rectangle at the flow position
    std::vector<FlowRow> rows;
    int contentHeight = 0;     // from the panel's top to the bottom of the last row
};

FlowArrangement ArrangeFlow(const Rect& panel, const std::vector<FlowItem>& items);

// The items of the rows that reach into [top, bottom), as a half-open index
// range [first, last): what a scrolled view has to paint or hit-test.
std::pair<std::size_t, std::size_t> ItemsInBand(const FlowArrangement& arrangement, int top, int bottom);

// Moving a keyboard focus through the items of an arrangement (all visible):
// Left and Right step through the order, Up and Down go to the item of the
// row above or below whose centre is nearest in x, Home and End to the first
// and last item, PageUp and PageDown by `rowsPerPage` rows. Returns the new
// index; the same index when there is nowhere to go. -1 (no focus yet) moves
// to the first item.
enum class FlowKey { Left, Right, Up, Down, Home, End, PageUp, PageDown };
int MoveFlowFocus(const FlowArrangement& arrangement, int current, FlowKey key, int rowsPerPage);
