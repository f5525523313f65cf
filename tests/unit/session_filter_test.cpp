/*
 * Checks that a typed text picks sessions by a case-insensitive substring match on name or
 * address, and that the answer is a list of indices into the searchable sessions in their given
 * order.
 */
#include <gtest/gtest.h>

#include "common/Utf.h"
#include "dashboard/SessionFilter.h"

TEST(SessionFilter, NameOrAddressContainsTheTypedTextInAnyCase) {
    const std::vector<SearchableSession> sessions = {
        MakeSearchable(u"Office PC", u"office.lan:5901"),
        MakeSearchable(u"Warehouse scanner", u"10.1.2.3"),
        MakeSearchable(u"B\u00FCro M\u00FCnchen", u"muc-gw:5900"),
        MakeSearchable(u"Lab", u"LAB-42.example"),
    };
    // A blank query trims to nothing and keeps all four sessions. "office pc lan" finds none,
    // although session 0 has "Office PC" in its name and "office.lan" in its address.
    const struct {
        std::u16string typed;
        std::vector<std::size_t> expected;
    } cases[] = {
        {u"", {0, 1, 2, 3}},
        {u"   ", {0, 1, 2, 3}},
        {u"office", {0}},
        {u"OFFICE", {0}},
        {u" pc ", {0}},               // blanks around the query do not count
        {u"10.1", {1}},               // the address
        {u"lab", {3}},
        {u"42.EXAMPLE", {3}},
        {u"b\u00DCro", {2}},          // beyond ASCII, other case
        {u"muc", {2}},
        {u"an", {0, 1}},              // "office.lan", "scanner"
        {u"xyz", {}},
        {u"office pc lan", {}},       // one text, not words
    };
    for (const auto& c : cases) EXPECT_EQ(FilterSessions(sessions, c.typed), c.expected) << Utf16ToUtf8(c.typed);
}
