#include "ui/TextFit.h"

namespace {

bool IsBreakBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The longest prefix of `text` (never splitting a surrogate pair) that with
// `suffix` fits maxWidth; at least one character so that lines always move on.
std::size_t FittingPrefix(std::u16string_view text, std::u16string_view suffix, int maxWidth,
                          const MeasureText& measure) {
    std::size_t fit = 0;
    std::size_t low = 1;
    std::size_t high = text.size();
    while (low <= high) {  // the widths grow with the length: search the longest that fits
        std::size_t middle = low + (high - low) / 2;
        if (middle < text.size() && (text[middle] & 0xFC00) == 0xDC00) ++middle;  // keep pairs whole
        if (middle > high) break;
        std::u16string candidate(text.substr(0, middle));
        candidate += suffix;
        if (measure(candidate) <= maxWidth) {
            fit = middle;
            low = middle + 1;
        } else {
            if (middle == 0) break;
            high = middle - 1;
        }
    }
    return fit;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
    while (!text.empty() && IsBreakBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBreakBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

FittedText FitTextLines(std::u16string_view text, int maxWidth, int maxLines, const MeasureText& measure) {
    FittedText fitted;
    std::u16string_view rest = TrimBlanks(text);
    while (!rest.empty() && static_cast<int>(fitted.lines.size()) < maxLines) {
        const bool lastLine = static_cast<int>(fitted.lines.size()) + 1 == maxLines;
        if (measure(rest) <= maxWidth) {
            fitted.lines.emplace_back(rest);
            return fitted;
        }
        if (lastLine) {
            // Text is left over: what fits, then the ellipsis.
            const std::size_t keep = FittingPrefix(rest, kEllipsis, maxWidth, measure);
            std::u16string line(TrimBlanks(rest.substr(0, keep)));
            line += kEllipsis;
            fitted.lines.push_back(std::move(line));
            fitted.shortened = true;
            return fitted;
        }
        // Break at the last blank that leaves a fitting line; a word wider
        // than the line is broken where it stops fitting.
        std::size_t end = FittingPrefix(rest, u"", maxWidth, measure);
        if (end == 0) end = rest.size() > 1 && (rest[1] & 0xFC00) == 0xDC00 ? 2 : 1;  // a line moves on
        std::size_t lineEnd = end;
        if (end < rest.size() && !IsBreakBlank(rest[end])) {
            std::size_t blank = rest.substr(0, end).find_last_of(u" \t");
            if (blank != std::u16string_view::npos && blank > 0) lineEnd = blank;
        }
        fitted.lines.emplace_back(TrimBlanks(rest.substr(0, lineEnd)));
        rest = TrimBlanks(rest.substr(lineEnd));
    }
    if (!rest.empty()) fitted.shortened = true;  // maxLines of 0
    return fitted;
}
