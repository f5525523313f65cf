// The file name of a session's desktop shortcut.

#include <gtest/gtest.h>

#include "app/ShortcutName.h"

TEST(ShortcutName, MakesEveryNameASafeFileName) {
    struct Case {
        std::u16string name;
        std::u16string file;
    };
    // Trailing dots and blanks go first, so "..." ends up empty and takes the fallback name.
    // Device names are caught in any case and before an extension, as in "LPT9.txt", but "COM10"
    // is not one. The limit of 120 excludes ".lnk", so the longest result has 124 characters.
    const Case cases[] = {
        {u"Clock", u"Clock.lnk"},
        {u"Office PC", u"Office PC.lnk"},
        {u"Büro", u"Büro.lnk"},
        {u"host:5901", u"host_5901.lnk"},
        {u"a<b>c:d\"e/f\\g|h?i*j", u"a_b_c_d_e_f_g_h_i_j.lnk"},
        {u"tab\there", u"tab_here.lnk"},
        {u"ends in dots...", u"ends in dots.lnk"},
        {u"ends in blanks  ", u"ends in blanks.lnk"},
        {u"...", u"Session.lnk"},
        {u"", u"Session.lnk"},
        {u"CON", u"_CON.lnk"},
        {u"nul", u"_nul.lnk"},
        {u"com1", u"_com1.lnk"},
        {u"LPT9.txt", u"_LPT9.txt.lnk"},
        {u"COM10", u"COM10.lnk"},
        {u"CONSOLE", u"CONSOLE.lnk"},
        {std::u16string(300, u'x'), std::u16string(120, u'x') + u".lnk"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortcutFileName(c.name), c.file) << std::string(c.name.begin(), c.name.end());
}
