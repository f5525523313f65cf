#include "ui/FlowLayout.h"

#include <algorithm>

FlowArrangement ArrangeFlow(const Rect& panel, const std::vector<FlowItem>& items) {
    FlowArrangement result;
    result.bounds.reserve(items.size());
    int x = panel.left;
    FlowRow row{0, panel.top, panel.top};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const FlowItem& item = items[i];
        if (!item.visible) {
            result.bounds.push_back(Rect{x, row.top, x, row.top});
            continue;
        }
        const int outerWidth = item.margins.left + item.size.width + item.margins.right;
        const int outerHeight = item.margins.top + item.size.height + item.margins.bottom;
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
    if (!items.empty()) result.rows.push_back(row);
    result.contentHeight = row.bottom - panel.top;
    return result;
}

std::pair<std::size_t, std::size_t> ItemsInBand(const FlowArrangement& arrangement, int top, int bottom) {
    const auto& rows = arrangement.rows;
    const auto firstRow = std::partition_point(rows.begin(), rows.end(), [&](const FlowRow& r) { return r.bottom <= top; });
    const auto endRow = std::partition_point(firstRow, rows.end(), [&](const FlowRow& r) { return r.top < bottom; });
    const std::size_t total = arrangement.bounds.size();
    const std::size_t first = firstRow == rows.end() ? total : firstRow->first;
    if (bottom <= top) return {first, first};
    const std::size_t last = endRow == rows.end() ? total : endRow->first;
    return {first, std::max(first, last)};
}
