#include <gtest/gtest.h>

#include "common/Utf.h"
#include "ui/TextFit.h"

namespace {

// Ten units a code unit, like a fixed-width font.
int Monospace(std::u16string_view text) { return static_cast<int>(text.size()) * 10; }

}  // namespace

TEST(TextFit, WrapsAtBlanksAndEndsWhatDoesNotFitWithAnEllipsis) {
    const struct {
        std::u16string text;
        int width;
        int lines;
        std::vector<std::u16string> expected;
        bool shortened;
    } cases[] = {
        {u"Office", 100, 2, {u"Office"}, false},
        {u"", 100, 2, {}, false},
        {u"   ", 100, 2, {}, false},
        {u"Warehouse scanner terminal", 180, 2, {u"Warehouse scanner", u"terminal"}, false},
        // The name the card cut off without a sign.
        {u"Warehouse scanner terminal", 100, 2, {u"Warehouse", u"scanner t\u2026"}, true},
        {u"Warehouse scanner terminal", 100, 1, {u"Warehouse\u2026"}, true},
        {u"Supercalifragilistic", 90, 2, {u"Supercali", u"fragilis\u2026"}, true},  // one long word
        {u"a b c d e f", 30, 2, {u"a b", u"c\u2026"}, true},
        {u"ab  cd", 30, 2, {u"ab", u"cd"}, false},  // blanks at the break are dropped
        {u"xy", 0, 2, {u"x", u"\u2026"}, true},     // nothing fits: lines still move on
        {u"\U0001F600\U0001F600\U0001F600", 40, 1, {u"\U0001F600\u2026"}, true},  // pairs stay whole
    };
    for (const auto& c : cases) {
        const FittedText fitted = FitTextLines(c.text, c.width, c.lines, Monospace);
        EXPECT_EQ(fitted.lines, c.expected) << Utf16ToUtf8(c.text) << " in " << c.width;
        EXPECT_EQ(fitted.shortened, c.shortened) << Utf16ToUtf8(c.text) << " in " << c.width;
        for (const std::u16string& line : fitted.lines) EXPECT_LE(Monospace(line), std::max(c.width, 20));
    }
}
