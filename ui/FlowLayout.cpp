/*
 * Places items in wrapping rows, then answers questions about the result by index. ArrangeFlow
 * writes one rectangle per item and records where each row starts; ItemsInBand and MoveFlowFocus
 * rely on that, taking a row's items to run up to the next row's first index. Rows follow one
 * another from top to bottom without gaps, which is what lets ItemsInBand search them by halving.
 */
#include "ui/FlowLayout.h"

#include <algorithm>
#include <cstdlib>

FlowArrangement ArrangeFlow(const Rect& panel, const std::vector<FlowItem>& items) {
    FlowArrangement result;
    result.bounds.reserve(items.size());
    int x = panel.left;
    FlowRow row{0, panel.top, panel.top};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const FlowItem& item = items[i];
        if (!item.visible) {
            // Keeps bounds in step with items by index. The item takes no width and does not make
            // its row taller.
            result.bounds.push_back(Rect{x, row.top, x, row.top});
            continue;
        }
        const int outerWidth = item.margins.left + item.size.width + item.margins.right;
        const int outerHeight = item.margins.top + item.size.height + item.margins.bottom;
        // The first test keeps a child wider than the panel from wrapping out of an empty row. In
        // a panel from 0 to 100 with children 40 wide, the third would span 80 to 120 and so
        // starts a new row.
        if (x > panel.left && x + outerWidth > panel.right) {
            result.rows.push_back(row);
            row = FlowRow{i, row.bottom, row.bottom};
            x = panel.left;
        }
        result.bounds.push_back(
            Rect::FromSize(x + item.margins.left, row.top + item.margins.top, item.size.width, item.size.height));
        x += outerWidth;
        row.bottom = std::max(row.bottom, row.top + outerHeight);
    }
    // The last row is still open when the loop ends.
    if (!items.empty()) result.rows.push_back(row);
    result.contentHeight = row.bottom - panel.top;
    return result;
}

std::pair<std::size_t, std::size_t> ItemsInBand(const FlowArrangement& arrangement, int top, int bottom) {
    const auto& rows = arrangement.rows;
    // With rows 0-50, 50-100 and 100-150, the band 60 to 100 skips the first row and stops before
    // the third, since both comparisons treat a shared edge as outside.
    const auto firstRow = std::partition_point(rows.begin(), rows.end(), [&](const FlowRow& r) { return r.bottom <= top; });
    const auto endRow = std::partition_point(firstRow, rows.end(), [&](const FlowRow& r) { return r.top < bottom; });
    const std::size_t total = arrangement.bounds.size();
    const std::size_t first = firstRow == rows.end() ? total : firstRow->first;
    // An empty band gives an empty range.
    if (bottom <= top) return {first, first};
    const std::size_t last = endRow == rows.end() ? total : endRow->first;
    return {first, std::max(first, last)};
}

namespace {

std::size_t RowOf(const FlowArrangement& arrangement, std::size_t item) {
    std::size_t row = 0;
    while (row + 1 < arrangement.rows.size() && arrangement.rows[row + 1].first <= item) ++row;
    return row;
}

// The item of `row` whose centre is nearest to x.
int NearestInRow(const FlowArrangement& arrangement, std::size_t row, int x) {
    const std::size_t first = arrangement.rows[row].first;
    const std::size_t end = row + 1 < arrangement.rows.size() ? arrangement.rows[row + 1].first : arrangement.bounds.size();
    std::size_t best = first;
    int bestDistance = -1;
    for (std::size_t i = first; i < end; ++i) {
        const Rect& r = arrangement.bounds[i];
        const int distance = std::abs((r.left + r.right) / 2 - x);
        // The strict comparison gives a tie to the earlier item; a negative distance means none
        // has been measured yet.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<int>(best);
}

}  // namespace

int MoveFlowFocus(const FlowArrangement& arrangement, int current, FlowKey key, int rowsPerPage) {
    const int count = static_cast<int>(arrangement.bounds.size());
    if (count == 0 || arrangement.rows.empty()) return -1;
    // With no valid focus yet, whatever the key, the first item gets it.
    if (current < 0 || current >= count) return 0;
    const auto byRows = [&](int rows) {
        const int row = static_cast<int>(RowOf(arrangement, static_cast<std::size_t>(current)));
        // Clamped, so a page of 3 rows up from row 1 lands on row 0 rather than -2.
        const int target = std::clamp(row + rows, 0, static_cast<int>(arrangement.rows.size()) - 1);
        // Already at the edge row: the focus stays on its item.
        if (target == row) return current;
        const Rect& r = arrangement.bounds[static_cast<std::size_t>(current)];
        return NearestInRow(arrangement, static_cast<std::size_t>(target), (r.left + r.right) / 2);
    };
    switch (key) {
        case FlowKey::Left: return std::max(0, current - 1);
        case FlowKey::Right: return std::min(count - 1, current + 1);
        case FlowKey::Up: return byRows(-1);
        case FlowKey::Down: return byRows(1);
        case FlowKey::Home: return 0;
        case FlowKey::End: return count - 1;
        // Moves at least one row, even when rowsPerPage is zero or negative.
        case FlowKey::PageUp: return byRows(-std::max(1, rowsPerPage));
        case FlowKey::PageDown: return byRows(std::max(1, rowsPerPage));
    }
    return current;
}
