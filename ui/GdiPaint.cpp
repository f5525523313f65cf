/*
 * Basic GDI drawing: solid and rounded fills, a banded background, and text that is either drawn
 * by DrawText's own rules or fitted to a box first. The fills create their brushes and pens per
 * call, while fonts come from the caller and are only selected. FillBackground builds its gradient
 * out of FillSolid calls, so both share the same edge rule.
 */
#include "ui/GdiPaint.h"

#include <algorithm>
#include <string>

#include "common/WinString.h"
#include "ui/Handles.h"
#include "ui/TextFit.h"

void FillSolid(HDC dc, const Rect& r, Color color) {
    UniqueBrush brush(::CreateSolidBrush(color.Ref()));
    // FillRect leaves out the right and bottom edges, so rectangles that share an edge meet
    // without overlapping.
    const RECT rect{r.left, r.top, r.right, r.bottom};
    ::FillRect(dc, &rect, brush.Get());
}

void FillRounded(HDC dc, const Rect& r, int radius, Color fill, Color border) {
    UniqueBrush brush(::CreateSolidBrush(fill.Ref()));
    UniquePen pen(::CreatePen(PS_SOLID, 1, border.Ref()));
    // Declared after the brush and pen, so destroyed before them: a GDI object must not be deleted
    // while selected.
    SelectInDc selectBrush(dc, brush.Get());
    SelectInDc selectPen(dc, pen.Get());
    ::RoundRect(dc, r.left, r.top, r.right, r.bottom, radius, radius);
}

void FillBackground(HDC dc, const Rect& r, const Palette& palette) {
    if (!palette.gradients) {
        FillSolid(dc, r, palette.surface);
        return;
    }
    // A soft vertical gradient, in bands.
    constexpr int kBands = 32;
    for (int i = 0; i < kBands; ++i) {
        // Multiplying before dividing makes each band end where the next begins, with no gaps: a
        // height of 100 gives 0 to 3, 3 to 6, and the last band ends at 100.
        const int top = r.top + r.Height() * i / kBands;
        const int bottom = r.top + r.Height() * (i + 1) / kBands;
        FillSolid(dc, Rect{r.left, top, r.right, bottom}, Mix(palette.window, palette.surface, 255 * i / kBands));
    }
}

void DrawTextIn(HDC dc, std::u16string_view text, const Rect& r, Color color, HFONT font, UINT format) {
    SelectInDc selectFont(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, color.Ref());
    RECT rect{r.left, r.top, r.right, r.bottom};
    const std::wstring wide = ToWide(text);
    // DrawText honours DT_VCENTER only together with DT_SINGLELINE, so wrapped text is centred by
    // moving the top down.
    if (format & DT_VCENTER && !(format & DT_SINGLELINE)) {
        // Word-wrapped and vertically centred: measure first.
        RECT measured = rect;
        ::DrawTextW(dc, wide.c_str(), -1, &measured, format | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        // Text taller than the box keeps the box's top, so its beginning stays visible.
        if (height < r.Height()) rect.top += (r.Height() - height) / 2;
    }
    ::DrawTextW(dc, wide.c_str(), -1, &rect, format | DT_NOPREFIX);
}

void DrawFittedLines(HDC dc, std::u16string_view text, const Rect& r, Color color, HFONT font) {
    // Selected first, because both the metrics and the measuring callback below depend on the DC's
    // current font.
    SelectInDc selectFont(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    const int lineHeight = std::max<int>(1, metrics.tmHeight);
    // A box lower than one line still gets one line.
    const int maxLines = std::max(1, r.Height() / lineHeight);
    const FittedText fitted = FitTextLines(text, r.Width(), maxLines, [dc](std::u16string_view piece) {
        const std::wstring wide = ToWide(piece);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
    });
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, color.Ref());
    // Centres the block of lines: two 16-pixel lines in a box 50 high start 9 below its top.
    int top = r.top + (r.Height() - lineHeight * static_cast<int>(fitted.lines.size())) / 2;
    for (const std::u16string& line : fitted.lines) {
        RECT lineRect{r.left, top, r.right, top + lineHeight};
        const std::wstring wide = ToWide(line);
        ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &lineRect, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        top += lineHeight;
    }
}
