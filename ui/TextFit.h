#pragma once

// Fitting a text into a box of whole lines, as a label that wraps at words
// does, but ending the last line that fits with "…" when text is left over,
// instead of cutting it off without a sign. Portable: the caller measures.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::u16string_view kEllipsis = u"\u2026";

// Width of a piece of text, in the caller's units (device pixels).
using MeasureText = std::function<int(std::u16string_view text)>;

struct FittedText {
    std::vector<std::u16string> lines;
    bool shortened = false;  // something did not fit: the last line ends in "…"
};

// Breaks the text at blanks into lines no wider than maxWidth (a word wider
// than a line is broken between characters), at most maxLines of them. When
// the text needs more, the last line keeps what fits before "…". Blanks at
// line breaks are dropped.
FittedText FitTextLines(std::u16string_view text, int maxWidth, int maxLines, const MeasureText& measure);
