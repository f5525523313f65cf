#pragma once

// Where the wall of running sessions puts its tiles, and how the keyboard
// moves between them, as plain data. Portable, so it is table-tested; the
// wall page places its windows and paints from these.
//
// Every tile gets a cell of the same size in a grid that fills the area:
// the picture, as large as the cell allows at its viewer's aspect ratio, with
// the session's name in a band below it. The number of columns is the one
// that gives the pictures the largest total area; of equal choices the one
// with fewer columns. A last row that is not full is centred.

#include <vector>

#include "ui/Geometry.h"

// Device pixels.
struct WallMetrics {
    int gap = 12;         // around and between the cells
    int nameHeight = 24;  // the band under each picture
};

struct WallTile {
    Rect cell;     // all of the tile's room
    Rect picture;  // the viewer's picture, at its aspect ratio, centred in the cell
    Rect name;     // the name band right below the picture, as wide as the cell
};

struct WallGrid {
    int columns = 0;
    int rows = 0;
    std::vector<WallTile> tiles;  // in the order of the aspect ratios given
};

// `aspects`: each viewer's width / height (a value that is no positive
// finite number counts as 1). An area too small for any picture still gives
// every tile its (empty) rectangles.
WallGrid LayoutWall(Size area, const std::vector<double>& aspects, const WallMetrics& metrics);

// The tile under a point (in its cell), or -1.
int WallTileAt(const WallGrid& grid, Point point);

enum class WallMove { Left, Right, Up, Down, First, Last };

// The tile the keyboard goes to from `from` (-1: none has it yet, and any
// move goes to the first). Left and Right go along the order and stop at
// its ends; Up and Down go a row and stop at the edges, Down into a shorter
// last row goes to that row's last tile.
int WallNeighbour(const WallGrid& grid, int from, WallMove move);
