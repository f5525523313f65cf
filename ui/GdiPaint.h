#pragma once

#include <windows.h>

#include <string_view>

#include "ui/Geometry.h"
#include "ui/Palette.h"

// The few GDI strokes the program's drawn surfaces are made of, each with
// its brush, pen or font held only for the call.

void FillSolid(HDC dc, const Rect& r, Color color);
void FillRounded(HDC dc, const Rect& r, int radius, Color fill, Color border);
// A style's surface: its colour, or a soft vertical gradient from the window
// colour where the style has gradients.
void FillBackground(HDC dc, const Rect& r, const Palette& palette);
// Text in a box, transparent over what is there; DT_VCENTER also centres
// word-wrapped text.
void DrawTextIn(HDC dc, std::u16string_view text, const Rect& r, Color color, HFONT font, UINT format);
// Lines of text centred in a box, wrapped at words; text that does not fit
// ends in "…" rather than being cut off without a sign.
void DrawFittedLines(HDC dc, std::u16string_view text, const Rect& r, Color color, HFONT font);
