// Renders every picture of the program at 32, 48 and 64 pixels (100, 150 and
// 200 % of a 32-pixel symbol) on a light and on a dark background, and saves
// the sheet as a PNG:
//
//     artwork_gallery.exe <file.png>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "ui/Artwork.h"
#include "ui/GdiPlus.h"
#include "tools/PngFile.h"
#include "ui/Handles.h"

namespace {

struct Entry {
    Artwork art;
    const wchar_t* name;
};

// The order here is the order of the columns, and the sheet's width follows from the number of
// entries: 23 pictures give 96 + 23 * 124 = 2948 pixels.
const Entry kEntries[] = {
    {Artwork::MenuButton, L"MenuButton"},   {Artwork::PlusInCircle, L"PlusInCircle"},
    {Artwork::Stripes, L"Stripes"},         {Artwork::Online, L"Online"},
    {Artwork::Offline, L"Offline"},         {Artwork::Encrypted, L"Encrypted"},
    {Artwork::Unencrypted, L"Unencrypted"}, {Artwork::InputAllowed, L"InputAllowed"},
    {Artwork::ViewOnly, L"ViewOnly"},       {Artwork::Remove, L"Remove"},
    {Artwork::Settings, L"Settings"},       {Artwork::EditorHeader, L"EditorHeader"},
    {Artwork::TabMenuMark, L"TabMenuMark"},
    {Artwork::ViewerFileTransfer, L"FileTransfer"}, {Artwork::ViewerClose, L"Close"},
    {Artwork::ViewerChat, L"Chat"},                 {Artwork::ViewerSettings, L"ViewerSettings"},
    {Artwork::ViewerCtrlAltDel, L"CtrlAltDel"},     {Artwork::ViewerScreen1, L"Screen1"},
    {Artwork::ViewerScreen2, L"Screen2"},           {Artwork::ViewerScreen3, L"Screen3"},
    {Artwork::ViewerSnapshot, L"Snapshot"},
    {Artwork::AppIcon, L"AppIcon"},
};

// The colours of one group of rows: `background` fills the row and `text` draws its label, while
// the others are handed to DrawArtwork. The table below fills the members by position, so their
// order matters.
struct Theme {
    const wchar_t* name;
    COLORREF background;
    COLORREF text;
    COLORREF ink;
    COLORREF accent;
    COLORREF online;  // the accent of the Online picture
    COLORREF strike;
};

const Theme kThemes[] = {
    {L"light", RGB(243, 243, 243), RGB(96, 96, 96), RGB(27, 27, 27), RGB(0, 95, 184), RGB(15, 123, 15),
     RGB(196, 43, 28)},
    {L"dark", RGB(32, 32, 32), RGB(170, 170, 170), RGB(255, 255, 255), RGB(96, 205, 255), RGB(108, 203, 95),
     RGB(255, 99, 99)},
};

// Each theme gets one row per size, so a new size adds a row to both. A picture has to stay below
// kRowHeight and, at 52/32 of its size, below kCellWidth to keep clear of its neighbours.
const int kSizes[] = {32, 48, 64};

constexpr int kCellWidth = 124;  // the widest picture, 52x32 at 200 %, and some room
constexpr int kRowHeight = 84;
constexpr int kLabelWidth = 96;
constexpr int kHeaderHeight = 28;

// These pictures are drawn in a 52:32 box instead of a square one.
bool IsButtonWide(Artwork art) {
    return art == Artwork::Remove || art == Artwork::Settings;
}

// FillRect leaves out the right and bottom edges, so rows that share a coordinate meet without
// overlapping.
void Fill(HDC dc, const RECT& area, COLORREF colour) {
    UniqueBrush brush(::CreateSolidBrush(colour));
    ::FillRect(dc, &area, brush.Get());
}

void Text(HDC dc, int x, int y, COLORREF colour, const std::wstring& text) {
    ::SetTextColor(dc, colour);
    ::TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// Paints the header, then one row for each theme and size, moving `top` down as it goes. The
// caller must have selected a bitmap of at least this width, and tall enough for all rows, into
// `dc`.
void PaintSheet(HDC dc, int width) {
    Fill(dc, RECT{0, 0, width, kHeaderHeight}, RGB(255, 255, 255));
    ::SetBkMode(dc, TRANSPARENT);
    // The negative height asks for characters 12 pixels high, without the internal leading.
    UniqueFont font(::CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma"));
    // Declared after the font, so it is destroyed before the font is.
    SelectInDc selectFont(dc, font.Get());
    for (std::size_t column = 0; column < std::size(kEntries); ++column) {
        Text(dc, kLabelWidth + static_cast<int>(column) * kCellWidth + 4, 8, RGB(0, 0, 0), kEntries[column].name);
    }
    int top = kHeaderHeight;
    for (const Theme& theme : kThemes) {
        for (int size : kSizes) {
            Fill(dc, RECT{0, top, width, top + kRowHeight}, theme.background);
            // The 7 pixels are about half a line of this font, which centres the label on the row.
            Text(dc, 8, top + kRowHeight / 2 - 7, theme.text, std::wstring(theme.name) + L" " + std::to_wstring(size));
            for (std::size_t column = 0; column < std::size(kEntries); ++column) {
                const Artwork art = kEntries[column].art;
                // Multiplying first keeps the integer division exact: 32, 48 and 64 give 52, 78
                // and 104.
                const int boxWidth = IsButtonWide(art) ? size * 52 / 32 : size;
                // Centres the box in its cell. A wide picture of size 32 in the first column
                // starts at 96 + (124 - 52) / 2 = 132, a square one at 142.
                const int left = kLabelWidth + static_cast<int>(column) * kCellWidth + (kCellWidth - boxWidth) / 2;
                const int boxTop = top + (kRowHeight - size) / 2;
                // Online is the one picture whose accent differs from the theme's general one.
                const ArtworkColors colors{theme.ink, art == Artwork::Online ? theme.online : theme.accent,
                                           theme.strike};
                DrawArtwork(dc, art, RECT{left, boxTop, left + boxWidth, boxTop + size}, colors);
            }
            top += kRowHeight;
        }
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: artwork_gallery <file.png>\n");
        return 2;
    }
    // Declared first so that it outlives the GDI+ bitmap made below.
    GdiPlusSession gdiPlus;
    if (!gdiPlus.Started()) {
        std::fwprintf(stderr, L"GDI+ did not start\n");
        return 1;
    }

    const int width = kLabelWidth + static_cast<int>(std::size(kEntries)) * kCellWidth;
    // Two themes at three sizes make six rows: 28 + 6 * 84 = 532 pixels.
    const int height = kHeaderHeight + static_cast<int>(std::size(kThemes) * std::size(kSizes)) * kRowHeight;
    // Points into the pixels of `sheet`, so it is valid only as long as that bitmap lives.
    std::uint32_t* bits = nullptr;
    UniqueBitmap sheet = CreatePixelBitmap(width, height, &bits);
    MemoryDc dc;
    if (!sheet || !dc.Get()) {
        std::fwprintf(stderr, L"no bitmap for the sheet\n");
        return 1;
    }
    {
        // The inner scope ends the selection before GDI+ reads the pixels. The flush at its end
        // makes GDI finish batched drawing, which could otherwise be absent from `bits`.
        SelectInDc select(dc.Get(), sheet.Get());
        PaintSheet(dc.Get(), width);
        ::GdiFlush();
    }

    // The sheet is opaque: a 32-bit image of it without alpha is what is saved.
    Gdiplus::Bitmap image(width, height, width * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(bits));
    if (!SaveAsPng(image, argv[1])) {
        std::fwprintf(stderr, L"could not save %ls\n", argv[1]);
        return 1;
    }
    std::fwprintf(stdout, L"saved %ls (%dx%d)\n", argv[1], width, height);
    return 0;
}
