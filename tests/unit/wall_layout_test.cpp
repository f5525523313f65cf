/*
 * Checks how LayoutWall splits an area into a grid of tiles, one for each aspect ratio passed in,
 * and how WallTileAt and WallNeighbour then read that grid. A WallGrid carries the chosen columns
 * and rows plus the tiles, and each tile has a cell that encloses a picture and a name strip.
 * Tests that need hand-computed rectangles use kBare, while those about margins and names use
 * kSpaced. The tests share only constants, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dashboard/WallLayout.h"

namespace {

// With nothing reserved, the cells divide the area exactly and expected sizes are plain quotients,
// such as 1600 / 2 = 800.
constexpr WallMetrics kBare{0, 0};
constexpr WallMetrics kSpaced{12, 24};

// The parentheses select the count-and-value constructor; braces would be read as a list of two
// elements. A negative count would become a huge size in the cast.
std::vector<double> Same(int count, double aspect) { return std::vector<double>(static_cast<std::size_t>(count), aspect); }

}  // namespace

TEST(WallLayout, ColumnsGiveThePicturesTheMostRoom) {
    struct Case {
        Size area;
        std::vector<double> aspects;
        int columns;
        int rows;
    };
    // In the mixed case, one row gives 400 x 400 cells holding 400 x 300, 400 x 225 and 200 x 400
    // pictures, 290000 pixels in all. Two columns give 600 x 200 cells and only about half that.
    const Case cases[] = {
        {{1600, 900}, Same(2, 16.0 / 9), 1, 2},   // 800 x 450 each either way: fewer columns
        {{1600, 900}, Same(3, 16.0 / 9), 2, 2},   // 800 x 450 beats 533 x 300 in one row
        {{1600, 900}, Same(4, 16.0 / 9), 2, 2},
        {{1600, 900}, Same(9, 16.0 / 9), 3, 3},
        {{1600, 900}, Same(16, 16.0 / 9), 4, 4},
        {{1600, 900}, Same(36, 16.0 / 9), 6, 6},
        {{3000, 500}, Same(3, 16.0 / 9), 3, 1},   // a wide strip: one row
        {{500, 1000}, Same(2, 1.0), 1, 2},        // a tall strip: one column
        {{1000, 1000}, Same(2, 1.0), 1, 2},       // a tie: fewer columns
        {{1600, 600}, Same(5, 16.0 / 9), 3, 2},   // 533 x 300 beats 355 x 200
        {{1600, 900}, Same(5, 16.0 / 9), 2, 3},   // 533 x 300 beats 533 x 299
        {{1200, 400}, {4.0 / 3, 16.0 / 9, 0.5}, 3, 1},
        {{1600, 900}, Same(1, 16.0 / 9), 1, 1},
    };
    for (const Case& c : cases) {
        const WallGrid grid = LayoutWall(c.area, c.aspects, kBare);
        SCOPED_TRACE(testing::Message() << c.area.width << "x" << c.area.height << " n=" << c.aspects.size());
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.tiles.size(), c.aspects.size());
    }
}

TEST(WallLayout, TilesKeepTheirAspectInsideTheAreaWithoutOverlap) {
    const Size area{1100, 560};
    for (int count : {2, 3, 4, 5, 7, 16, 36}) {
        std::vector<double> aspects;
        for (int i = 0; i < count; ++i) aspects.push_back(i % 3 == 0 ? 16.0 / 9 : (i % 3 == 1 ? 4.0 / 3 : 1.25));
        const WallGrid grid = LayoutWall(area, aspects, kSpaced);
        SCOPED_TRACE(count);
        // Fatal, because the loop below uses the tile index to read aspects as well.
        ASSERT_EQ(grid.tiles.size(), aspects.size());
        for (std::size_t i = 0; i < grid.tiles.size(); ++i) {
            const WallTile& tile = grid.tiles[i];
            EXPECT_GE(tile.cell.left, kSpaced.gap);
            EXPECT_GE(tile.cell.top, kSpaced.gap);
            EXPECT_LE(tile.cell.right, area.width - kSpaced.gap);
            EXPECT_LE(tile.cell.bottom, area.height - kSpaced.gap);
            // The picture and its name lie in the cell, the name right below the picture.
            EXPECT_GE(tile.picture.left, tile.cell.left);
            EXPECT_LE(tile.picture.right, tile.cell.right);
            EXPECT_GE(tile.picture.top, tile.cell.top);
            EXPECT_EQ(tile.name.top, tile.picture.bottom);
            EXPECT_EQ(tile.name.Height(), kSpaced.nameHeight);
            EXPECT_LE(tile.name.bottom, tile.cell.bottom);
            // An empty picture would pass the ratio check below as 0 against 0, so it has to be
            // ruled out first.
            ASSERT_GT(tile.picture.Height(), 0);
            // Within a pixel of the viewer's own ratio, and filling the cell one way.
            EXPECT_NEAR(tile.picture.Width(), aspects[i] * tile.picture.Height(), aspects[i] + 1);
            EXPECT_TRUE(tile.picture.Width() == tile.cell.Width() ||
                        tile.picture.Height() == tile.cell.Height() - kSpaced.nameHeight);
            // Overlap is mutual, so starting at i + 1 tests each pair once.
            for (std::size_t j = i + 1; j < grid.tiles.size(); ++j) {
                EXPECT_FALSE(tile.cell.Intersects(grid.tiles[j].cell)) << i << " and " << j;
            }
        }
    }
}

TEST(WallLayout, LastRowThatIsNotFullIsCentred) {
    // Two columns win here: their pictures are 800 x 400, against 600 x 300 in one column and 533
    // x 266 in three.
    const WallGrid grid = LayoutWall({1600, 900}, Same(3, 2.0), kBare);
    ASSERT_EQ(grid.tiles.size(), 3u);
    EXPECT_EQ(grid.tiles[0].cell, Rect::FromSize(0, 0, 800, 450));
    EXPECT_EQ(grid.tiles[1].cell, Rect::FromSize(800, 0, 800, 450));
    // One 800 wide cell leaves 800 of the 1600 free, and half of that puts its left edge at 400.
    EXPECT_EQ(grid.tiles[2].cell, Rect::FromSize(400, 450, 800, 450));
    // 800 x 400 pictures, centred in their cells' height.
    EXPECT_EQ(grid.tiles[0].picture, Rect::FromSize(0, 25, 800, 400));
    EXPECT_EQ(grid.tiles[2].picture, Rect::FromSize(400, 475, 800, 400));
}

TEST(WallLayout, ReflowsWithTheCountAndTheSize) {
    // One more session, or a narrower window, changes the columns and shrinks the tiles.
    const WallGrid two = LayoutWall({1600, 900}, Same(2, 16.0 / 9), kSpaced);
    const WallGrid three = LayoutWall({1600, 900}, Same(3, 16.0 / 9), kSpaced);
    const WallGrid narrow = LayoutWall({700, 900}, Same(2, 16.0 / 9), kSpaced);
    // Without spacing this same input is a tie that goes to one column. Stacking pays for two name
    // strips out of the height, so with kSpaced side by side gives larger pictures.
    EXPECT_EQ(two.columns, 2);
    EXPECT_EQ(narrow.columns, 1);
    EXPECT_LE(three.tiles[0].picture.Width(), two.tiles[0].picture.Width());
    EXPECT_NE(three.tiles[0].cell, two.tiles[0].cell);
    EXPECT_LT(narrow.tiles[0].picture.Width(), two.tiles[0].picture.Width());
}

TEST(WallLayout, OddInputsGiveEmptyRectanglesNotGarbage) {
    EXPECT_TRUE(LayoutWall({800, 600}, {}, kSpaced).tiles.empty());
    // The gaps on both sides alone need more than 10 pixels, so sizes must stop at zero instead of
    // going negative, and every aspect still gets its tile.
    const WallGrid tiny = LayoutWall({10, 10}, Same(4, 1.5), kSpaced);
    ASSERT_EQ(tiny.tiles.size(), 4u);
    for (const WallTile& tile : tiny.tiles) {
        EXPECT_GE(tile.cell.Width(), 0);
        EXPECT_GE(tile.cell.Height(), 0);
        EXPECT_EQ(tile.picture.Width() * tile.picture.Height(), 0);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN compares false with everything, so a plain "aspect <= 0" test would let it through; it
    // needs handling of its own.
    const WallGrid odd = LayoutWall({1000, 500}, {nan, -2.0, 0.0}, kBare);
    for (const WallTile& tile : odd.tiles) EXPECT_EQ(tile.picture.Width(), tile.picture.Height());  // counted as 1
    EXPECT_EQ(LayoutWall({-5, -5}, Same(2, 1.0), kBare).tiles.size(), 2u);
}

TEST(WallLayout, PointsFindTheirTileAndGapsNone) {
    const WallGrid grid = LayoutWall({1600, 900}, Same(3, 16.0 / 9), kSpaced);
    // Picture and name both count as part of the tile. Right and bottom edges are exclusive, so
    // the last pixel inside is at right - 1, bottom - 1.
    const struct {
        Point point;
        int tile;
    } cases[] = {
        {{grid.tiles[0].picture.left + 5, grid.tiles[0].picture.top + 5}, 0},
        {{grid.tiles[1].name.left + 5, grid.tiles[1].name.top + 5}, 1},
        {{grid.tiles[2].cell.right - 1, grid.tiles[2].cell.bottom - 1}, 2},
        {{5, 5}, -1},                                              // the gap around the grid
        {{grid.tiles[0].cell.right + 2, grid.tiles[0].cell.top + 10}, -1},  // between two cells
        {{100, 880}, -1},                                          // beside the centred last row
    };
    for (const auto& c : cases) EXPECT_EQ(WallTileAt(grid, c.point), c.tile) << c.point.x << "," << c.point.y;
}

TEST(WallLayout, KeysMoveAlongRowsAndColumnsAndStopAtTheEdges) {
    // Five tiles in three columns: 0 1 2 / 3 4.
    const WallGrid grid = LayoutWall({1600, 600}, Same(5, 16.0 / 9), kBare);
    // The expected moves below hold only for three columns, so another layout ends the test here.
    ASSERT_EQ(grid.columns, 3);
    // Left and Right follow reading order across rows, so 2 goes to 3. Up and Down step by the
    // column count, 4 - 3 = 1, and Down from 2 would reach the absent 5, so it lands on the last
    // tile, 4. A start outside the grid, -1 or 9, leads to tile 0.
    const struct {
        int from;
        WallMove move;
        int to;
    } cases[] = {
        {-1, WallMove::Right, 0}, {-1, WallMove::Down, 0}, {0, WallMove::Left, 0},  {0, WallMove::Right, 1},
        {2, WallMove::Right, 3},  {4, WallMove::Right, 4}, {0, WallMove::Up, 0},    {3, WallMove::Up, 0},
        {4, WallMove::Up, 1},     {1, WallMove::Down, 4},  {2, WallMove::Down, 4},  {4, WallMove::Down, 4},
        {3, WallMove::First, 0},  {0, WallMove::Last, 4},  {9, WallMove::Left, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WallNeighbour(grid, c.from, c.move), c.to) << c.from << " move " << static_cast<int>(c.move);
    }
    // With no tiles there is nothing to select, so even a start of 0 gives -1.
    EXPECT_EQ(WallNeighbour(WallGrid{}, 0, WallMove::Right), -1);
}
