/*
 * Exercises two ways of reconciling session data that changed in two places. The merge tests take
 * the settings the editor started from, the user's edit and the values now stored, and expect a
 * field-by-field three-way result plus the keys of the conflicts, which can then be handed on to
 * take the stored values instead. The refresh tests compare the cards on show with the sessions in
 * the file and expect a plan of removed, added and changed cards.
 */
#include <gtest/gtest.h>

#include <functional>

#include "dashboard/CardRefresh.h"
#include "storage/SessionMerge.h"

namespace {

// The common starting point of the merge tests. Its texts are filled in, so clearing one, as the
// user case does, differs from leaving it alone.
SessionSettings Stored() {
    SessionSettings s;
    s.name = u"Office";
    s.host = u"office.lan:1";
    s.user = u"ann";
    s.password = u"old-secret";
    s.encoder = u"Tight";
    s.cursorType = 2;
    s.notification = u"Notification";
    return s;
}

using Edit = std::function<void(SessionSettings&)>;

// The three edits are applied to separate copies of the same starting settings, so expected
// describes the whole result as a change from the start and not from either side's version.
struct MergeCase {
    const char* what;
    Edit mine;    // the user's edit of what the editor started from
    Edit theirs;  // what another copy saved meanwhile
    Edit expected;
    std::vector<std::u16string_view> conflicts;
};

}  // namespace

TEST(SessionMerge, TheUsersFieldsGoOntoTheFileAsItIsNow) {
    const auto host = [](SessionSettings& s) { s.host = u"moved.lan:2"; };
    const auto password = [](SessionSettings& s) { s.password = u"new-secret"; };
    const auto none = [](SessionSettings&) {};
    // A field counts as a conflict when both sides changed it and to different values; the merged
    // result then holds the user's value. With cursorType starting at 2, mine 3 and theirs 1 give
    // 3 and a conflict, while viewOnly and disableClipboard, changed on one side each, both come
    // through.
    const MergeCase cases[] = {
        {"nobody changed anything", none, none, none, {}},
        {"only this copy changed", host, none, host, {}},
        {"only the other copy changed", none, password, password, {}},
        {"each changed another field", host, password,
         [&](SessionSettings& s) { host(s); password(s); }, {}},
        {"both changed a field alike", host, host, host, {}},
        {"both changed the host differently", host, [](SessionSettings& s) { s.host = u"third.lan"; }, host, {u"host"}},
        {"flags and the cursor merge by field",
         [](SessionSettings& s) { s.viewOnly = true; s.cursorType = 3; },
         [](SessionSettings& s) { s.disableClipboard = true; s.cursorType = 1; },
         [](SessionSettings& s) { s.viewOnly = true; s.cursorType = 3; s.disableClipboard = true; },
         {u"cursorType"}},
        {"a text cleared here is a change",
         [](SessionSettings& s) { s.user.clear(); },
         [](SessionSettings& s) { s.encoder = u"Zrle"; },
         [](SessionSettings& s) { s.user.clear(); s.encoder = u"Zrle"; }, {}},
        {"conflicts are named in the file's order",
         [](SessionSettings& s) { s.notification = u"mine"; s.password = u"p1"; s.host = u"h1"; },
         [](SessionSettings& s) { s.notification = u"theirs"; s.password = u"p2"; s.host = u"h2"; },
         [](SessionSettings& s) { s.notification = u"mine"; s.password = u"p1"; s.host = u"h1"; },
         {u"host", u"password", u"notification"}},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // This copy must stay unedited: it is what tells a changed field from an untouched one.
        // Without it, a host differing between edited and stored could not be assigned to either
        // side.
        const SessionSettings started = Stored();
        SessionSettings edited = started;
        c.mine(edited);
        SessionSettings stored = started;
        c.theirs(stored);
        SessionSettings expected = started;
        c.expected(expected);
        const SessionMerge merge = MergeSessionEdit(started, edited, stored);
        EXPECT_EQ(merge.merged, expected);
        EXPECT_EQ(merge.conflicts, c.conflicts);
    }
}

TEST(SessionMerge, TheOtherCopysValuesCanBeTakenForTheConflicts) {
    const SessionSettings started = Stored();
    SessionSettings edited = started;
    edited.host = u"mine.lan";
    edited.user = u"me";
    SessionSettings stored = started;
    stored.host = u"theirs.lan";
    const SessionMerge merge = MergeSessionEdit(started, edited, stored);
    ASSERT_EQ(merge.conflicts, std::vector<std::u16string_view>{u"host"});
    // Works on the finished merge and replaces just the fields named in the conflict list. The
    // user field was changed here alone, so it is not in the list and "me" survives.
    const SessionSettings taken = TakeStoredValues(merge.merged, stored, merge.conflicts);
    EXPECT_EQ(taken.host, u"theirs.lan");
    EXPECT_EQ(taken.user, u"me");  // the user's other fields stay
}

TEST(SessionMerge, FieldsAreNamedAsTheEditorShowsThem) {
    EXPECT_EQ(FieldLabel(u"password"), u"Password");
    // The key is spelled as it is in the stored values, so the lookup has to use this spelling
    // too. A key without a label comes back unchanged, as the next check shows.
    EXPECT_EQ(FieldLabel(u"alternativeKeybaord"), u"Alternative keyboard handling");
    EXPECT_EQ(FieldLabel(u"someNewKey"), u"someNewKey");
}

TEST(CardRefresh, PlansAddedRemovedAndChangedCards) {
    // The name is copied into the settings first, because the return statement moves it away into
    // the NamedCard.
    const auto card = [](std::u16string name, std::u16string host) {
        SessionSettings s;
        s.name = name;
        s.host = std::move(host);
        return NamedCard{std::move(name), s};
    };
    NamedCard fullA = card(u"A", u"a");
    fullA.values.password = u"loaded for the editor";  // not shown on the card: no change
    NamedCard viewOnlyC = card(u"C", u"c");
    viewOnlyC.values.viewOnly = true;
    const std::vector<NamedCard> shown = {fullA, card(u"B", u"b"), card(u"C", u"c"), card(u"Gone", u"g")};
    // Names match exactly, so "b" is an addition beside "B". The file's order also differs from
    // the shown one: A, B and C each move down one place, and that alone puts none of them in the
    // changed list.
    const std::vector<NamedCard> inFile = {card(u"New1", u"n1"), card(u"A", u"a"), card(u"B", u"b2"), viewOnlyC,
                                           card(u"b", u"other case is another session")};
    const CardRefreshPlan plan = PlanCardRefresh(shown, inFile);
    EXPECT_EQ(plan.removed, std::vector<std::u16string>{u"Gone"});
    ASSERT_EQ(plan.added.size(), 2u);
    EXPECT_EQ(plan.added[0].card.name, u"New1");
    EXPECT_EQ(plan.added[0].position, 0u);
    EXPECT_EQ(plan.added[1].card.name, u"b");
    // The position is the index in the file's list, counting the cards already shown: "b" is the
    // fifth entry, hence 4, although it is the second addition.
    EXPECT_EQ(plan.added[1].position, 4u);
    ASSERT_EQ(plan.changed.size(), 2u);
    EXPECT_EQ(plan.changed[0].name, u"B");
    EXPECT_EQ(plan.changed[0].values.host, u"b2");
    EXPECT_EQ(plan.changed[1].name, u"C");
    EXPECT_TRUE(PlanCardRefresh(inFile, inFile).Empty());
}

TEST(CardRefresh, ARepeaterCountsOnlyForASessionThroughOne) {
    SessionSettings direct;
    direct.repeater = u"kept:1";
    SessionSettings loaded;  // a card loads the repeater only when it is used
    EXPECT_TRUE(SameCardValues(direct, loaded));
    // Both sides need the flag on, or the comparison would already fail on useRepeater itself and
    // prove nothing about the differing repeater texts.
    direct.useRepeater = loaded.useRepeater = true;
    EXPECT_FALSE(SameCardValues(direct, loaded));
}
