/*
 * Arranges pictures in the grid that gives them the largest total area, and answers hit tests and
 * keyboard moves on the result. LayoutWall tries every column count from one to the number of
 * tiles, sizes the cells with CellsFor, compares the totals from PictureArea and then places the
 * tiles row by row. A tile's index is that of its aspect in the input, and the other two functions
 * use the same index.
 */
#include "dashboard/WallLayout.h"

#include <algorithm>

#include "viewer/FitGeometry.h"

namespace {

struct Cells {
    int columns = 0;
    int rows = 0;
    int width = 0;
    int height = 0;
};

Cells CellsFor(Size area, int count, int columns, const WallMetrics& metrics) {
    Cells cells;
    cells.columns = columns;
    // Rounds up: 7 tiles in 3 columns need (7 + 2) / 3 = 3 rows. Both numbers must be at least 1,
    // or the divisions here fail.
    cells.rows = (count + columns - 1) / columns;
    // There is a gap before each column and one after the last: 1000 pixels, 3 columns and a gap
    // of 10 leave (1000 - 40) / 3 = 320. Gaps larger than the area give 0.
    cells.width = std::max(0, (area.width - metrics.gap * (columns + 1)) / columns);
    cells.height = std::max(0, (area.height - metrics.gap * (cells.rows + 1)) / cells.rows);
    return cells;
}

FitResult PictureIn(const Cells& cells, double aspect, const WallMetrics& metrics) {
    return FitViewer(cells.width, std::max(0, cells.height - metrics.nameHeight), aspect);
}

long long PictureArea(const Cells& cells, const std::vector<double>& aspects, const WallMetrics& metrics) {
    long long total = 0;
    for (double aspect : aspects) {
        const FitResult fit = PictureIn(cells, aspect, metrics);
        // Widened before multiplying, so that large pictures do not overflow an int.
        total += static_cast<long long>(fit.cx) * fit.cy;
    }
    return total;
}

}  // namespace

WallGrid LayoutWall(Size area, const std::vector<double>& aspects, const WallMetrics& metrics) {
    WallGrid grid;
    const int count = static_cast<int>(aspects.size());
    if (count == 0) return grid;
    area.width = std::max(0, area.width);
    area.height = std::max(0, area.height);

    Cells best = CellsFor(area, count, 1, metrics);
    long long bestArea = PictureArea(best, aspects, metrics);
    for (int columns = 2; columns <= count; ++columns) {
        const Cells cells = CellsFor(area, count, columns, metrics);
        const long long total = PictureArea(cells, aspects, metrics);
        // Strictly greater, so a tie keeps the grid with fewer columns.
        if (total > bestArea) {
            best = cells;
            bestArea = total;
        }
    }
    grid.columns = best.columns;
    grid.rows = best.rows;

    // 7 tiles in 3 rows of 3 leave 7 - 2 * 3 = 1 for the last row. With cells 320 wide and a gap
    // of 10 it moves right by 2 * 330 / 2 = 330, under the middle column. A full row gives a shift
    // of 0.
    const int lastRowCount = count - (best.rows - 1) * best.columns;
    for (int index = 0; index < count; ++index) {
        const int row = index / best.columns;
        const int column = index % best.columns;
        // A last row that is not full is centred under the others.
        const int shift = row == best.rows - 1 ? (best.columns - lastRowCount) * (best.width + metrics.gap) / 2 : 0;
        const int left = metrics.gap + column * (best.width + metrics.gap) + shift;
        const int top = metrics.gap + row * (best.height + metrics.gap);
        WallTile tile;
        tile.cell = Rect::FromSize(left, top, best.width, best.height);
        const FitResult fit = PictureIn(best, aspects[static_cast<std::size_t>(index)], metrics);
        // The picture and its name band together, centred in the cell.
        const int nameHeight = std::min(metrics.nameHeight, best.height);
        // A cell 200 high with a picture of 140 and a name of 20 leaves 40, so the block starts 20
        // below the cell's top.
        const int blockTop = top + std::max(0, (best.height - fit.cy - nameHeight) / 2);
        tile.picture = Rect::FromSize(left + fit.x, blockTop, fit.cx, fit.cy);
        tile.name = Rect::FromSize(left, blockTop + fit.cy, best.width, nameHeight);
        grid.tiles.push_back(tile);
    }
    return grid;
}

int WallTileAt(const WallGrid& grid, Point point) {
    // Cells do not include the gaps, so a point between two tiles gives -1.
    for (std::size_t index = 0; index < grid.tiles.size(); ++index) {
        if (grid.tiles[index].cell.Contains(point)) return static_cast<int>(index);
    }
    return -1;
}

int WallNeighbour(const WallGrid& grid, int from, WallMove move) {
    const int count = static_cast<int>(grid.tiles.size());
    if (count == 0) return -1;
    // With no valid starting tile, any move goes to the first one.
    if (from < 0 || from >= count) return 0;
    const int columns = std::max(1, grid.columns);
    switch (move) {
        // Left and Right follow the index and so cross rows: in 3 columns, Right from 2 goes to 3,
        // the start of the next row.
        case WallMove::Left: return std::max(0, from - 1);
        case WallMove::Right: return std::min(count - 1, from + 1);
        case WallMove::Up: return from >= columns ? from - columns : from;
        case WallMove::Down:
            if (from / columns == (count - 1) / columns) return from;  // on the last row
            // A short last row may have no tile straight below: with 7 tiles in 3 columns, Down
            // from 4 gives min(6, 7) = 6.
            return std::min(count - 1, from + columns);
        case WallMove::First: return 0;
        case WallMove::Last: return count - 1;
    }
    return from;
}
