#include <gtest/gtest.h>

#include "storage/CaseFold.h"

TEST(CaseFold, MatchesNamesWithoutRegardToCase) {
    const std::pair<std::u16string, std::u16string> same[] = {
        {u"theme", u"THEME"}, {u"ZeltoViewer", u"zeltoviewer"}, {u"\u00E4rger", u"\u00C4RGER"},
        {u"\u03C3\u03B9\u03B3\u03BC\u03B1", u"\u03A3\u0399\u0393\u039C\u0391"}, {u"\u0436", u"\u0416"},
        {u"\uFF41", u"\uFF21"}, {u"", u""},
    };
    for (const auto& [a, b] : same) EXPECT_TRUE(EqualsIgnoreCase(a, b));

    const std::pair<std::u16string, std::u16string> different[] = {
        {u"theme", u"themes"}, {u"stra\u00DFe", u"STRASSE"}, {u"a", u"b"}, {u"[", u"{"}, {u"@", u"`"},
    };
    for (const auto& [a, b] : different) EXPECT_FALSE(EqualsIgnoreCase(a, b));

    EXPECT_EQ(FoldedKey(u"Office 2"), FoldedKey(u"OFFICE 2"));
    EXPECT_EQ(FoldCase(u'z'), u'Z');
    EXPECT_EQ(FoldCase(char16_t{0xD800}), char16_t{0xD800});
}
