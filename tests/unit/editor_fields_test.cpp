// The session editor's field mapping and its checks of typed names and addresses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "dashboard/SessionEditorFields.h"

namespace {

// Each text differs from the others, so a control saved into the wrong field shows up as a wrong
// value. Of the three cursor buttons only remoteCursor is set, which saves as cursor type 2, and
// checkVncPort stays at its default. The round-trip test starts from the same values.
EditorValues EveryFieldSet() {
    EditorValues v;
    v.customName = u"Office";
    v.hostPort = u"host.example:5901";
    v.repeaterPort = u"rep.example:5500";
    v.idNumber = u"ID:42";
    v.repeater = true;
    v.encryptionPlugin = u"plugin.dsm";
    v.useEncryption = true;
    v.user = u"admin";
    v.password = u"p\u00E4ss";
    v.encoder = u"Tight";
    v.viewOnly = true;
    v.remoteCursor = true;
    v.disableClipboard = true;
    v.alternativeKeyboard = true;
    v.notification = u"Hello";
    return v;
}

}  // namespace

TEST(EditorFields, SaveTakesEveryControlIntoItsField) {
    const SessionSettings s = SettingsFromEditor(EveryFieldSet());
    EXPECT_EQ(s.name, u"Office");
    EXPECT_EQ(s.host, u"host.example:5901");
    EXPECT_EQ(s.repeater, u"rep.example:5500");
    EXPECT_EQ(s.idNumber, u"ID:42");
    EXPECT_TRUE(s.useRepeater);
    EXPECT_EQ(s.encryptionPlugin, u"plugin.dsm");
    EXPECT_TRUE(s.useEncryption);
    EXPECT_EQ(s.user, u"admin");
    EXPECT_EQ(s.password, u"p\u00E4ss");
    EXPECT_EQ(s.encoder, u"Tight");
    EXPECT_TRUE(s.viewOnly);
    EXPECT_EQ(s.cursorType, 2);
    EXPECT_TRUE(s.disableClipboard);
    EXPECT_TRUE(s.alternativeKeybaord);
    EXPECT_EQ(s.notification, u"Hello");
}

TEST(EditorFields, EachSwitchMapsToItsOwnFlagOnly) {
    struct Case {
        bool EditorValues::*check;
        bool SessionSettings::*flag;
    };
    const Case cases[] = {
        {&EditorValues::repeater, &SessionSettings::useRepeater},
        {&EditorValues::useEncryption, &SessionSettings::useEncryption},
        {&EditorValues::viewOnly, &SessionSettings::viewOnly},
        {&EditorValues::disableClipboard, &SessionSettings::disableClipboard},
        {&EditorValues::alternativeKeyboard, &SessionSettings::alternativeKeybaord},
        {&EditorValues::checkVncPort, &SessionSettings::checkVncPort},  // on by default: turned off here
    };
    for (const Case& c : cases) {
        EditorValues values;
        // Flipping instead of setting to true also covers a switch that starts on: checkVncPort
        // goes from true to false in both structs. Both are built anew for each row, so one row's
        // change cannot leak into the next.
        values.*c.check = !(values.*c.check);
        SessionSettings expected;
        expected.*c.flag = !(expected.*c.flag);
        // Whole records are compared, so a control that also changed a second field fails here,
        // and so does a default that differs between the two structs.
        EXPECT_EQ(SettingsFromEditor(values), expected);
        // And back: only that control is set.
        EXPECT_EQ(EditorFromSettings(expected), values);
    }
}

TEST(EditorFields, CursorButtonsGiveTheCursorTypeInTheirOrderOfPrecedence) {
    struct Case {
        bool local, remote, hide;
        int cursorType;
    };
    // The single buttons give 1 to 3 and no button gives 0. With remote and hide both set the
    // result is 2, since remote stands before hide.
    const Case cases[] = {
        {false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2}, {false, false, true, 3},
        // Only one button can be checked on screen; the first in row order wins.
        {true, true, true, 1},    {false, true, true, 2},
    };
    for (const Case& c : cases) {
        EditorValues values;
        values.localCursor = c.local;
        values.remoteCursor = c.remote;
        values.hideCursor = c.hide;
        EXPECT_EQ(SettingsFromEditor(values).cursorType, c.cursorType) << c.local << c.remote << c.hide;
    }
}

TEST(EditorFields, StoredCursorTypeChecksOneButtonOrNone) {
    struct Case {
        int cursorType;
        bool local, remote, hide;
    };
    // Only 1, 2 and 3 stand for a button. The other numbers leave all three unchecked and are not
    // clamped to the nearest one: 4 does not check hide.
    const Case cases[] = {
        {1, true, false, false}, {2, false, true, false}, {3, false, false, true},
        {0, false, false, false}, {4, false, false, false}, {-1, false, false, false},
        {0x7fffffff, false, false, false},
    };
    for (const Case& c : cases) {
        SessionSettings s;
        s.cursorType = c.cursorType;
        const EditorValues v = EditorFromSettings(s);
        EXPECT_EQ(v.localCursor, c.local) << c.cursorType;
        EXPECT_EQ(v.remoteCursor, c.remote) << c.cursorType;
        EXPECT_EQ(v.hideCursor, c.hide) << c.cursorType;
    }
}

TEST(EditorFields, TextsAreStoredAsTypedWhicheverConnectionKindIsChosen) {
    EditorValues values;
    values.hostPort = u"  host with blanks  ";
    values.repeaterPort = u"not:a:port";
    values.idNumber = u"12 34";
    values.user = u" u ";
    values.encoder = u"Xzyw ";
    values.notification = u"";
    // Only the connection kind changes between the two passes. Host, repeater address and ID are
    // saved both times, so switching the kind loses no text. Saving does not judge the texts
    // either; that is left to FindEditorProblems.
    for (bool repeater : {false, true}) {
        values.repeater = repeater;
        const SessionSettings s = SettingsFromEditor(values);
        EXPECT_EQ(s.host, u"  host with blanks  ");
        EXPECT_EQ(s.repeater, u"not:a:port");
        EXPECT_EQ(s.idNumber, u"12 34");
        EXPECT_EQ(s.user, u" u ");
        EXPECT_EQ(s.encoder, u"Xzyw ");
        EXPECT_EQ(s.notification, u"");
        EXPECT_EQ(s.useRepeater, repeater);
    }
}

TEST(EditorFields, TheNameLosesTrailingBlanksAndControlCharactersBothWays) {
    struct Case {
        std::u16string typed;
        std::u16string trimmed;
    };
    // One row gives its length because the constructor from a pointer alone would stop at the zero
    // character; its nine units are six letters, the zero, code 31 and a blank. Codes up to 32 are
    // cut, and from the end only, so the no-break space, code 160, stays.
    const Case cases[] = {
        {u"Office", u"Office"},
        {u"Office   ", u"Office"},
        {u"Office \t\r\n", u"Office"},
        {std::u16string(u"Office\0\x1f ", 9), u"Office"},
        {u"  Office", u"  Office"},          // leading blanks stay
        {u"Off ice", u"Off ice"},            // inner blanks stay
        {u"Office\u00A0", u"Office\u00A0"},  // above code 32: kept
        {u"Office!", u"Office!"},
        {u"   ", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        // Each text is tried three ways: trimmed directly, saved and loaded. Because loading trims
        // too, a name stored with trailing blanks already appears without them in the editor.
        EXPECT_EQ(TrimSessionName(c.typed), c.trimmed);
        EditorValues values;
        values.customName = c.typed;
        EXPECT_EQ(SettingsFromEditor(values).name, c.trimmed);
        SessionSettings stored;
        stored.name = c.typed;
        EXPECT_EQ(EditorFromSettings(stored).customName, c.trimmed);
    }
}

TEST(EditorFields, AStoredSessionRoundTripsThroughTheControls) {
    SessionSettings s = SettingsFromEditor(EveryFieldSet());
    EXPECT_EQ(SettingsFromEditor(EditorFromSettings(s)), s);
    // The second pass takes the other side of both choices: hidden cursor instead of remote,
    // direct instead of repeater. The repeater address and ID are still filled and have to survive
    // although the session does not use them.
    s.cursorType = 3;
    s.useRepeater = false;
    EXPECT_EQ(SettingsFromEditor(EditorFromSettings(s)), s);
    // A cursor value the editor cannot show comes back as "none chosen".
    s.cursorType = 9;
    // No button matches 9, so loading checks none, and saving with none checked gives 0. Opening
    // and saving such a session therefore replaces the stored number.
    EXPECT_EQ(SettingsFromEditor(EditorFromSettings(s)).cursorType, 0);
}

TEST(EditorFields, NewSessionsStartWithTheNotificationText) {
    EXPECT_EQ(kDefaultNotification, u"Notification");
}

TEST(SessionNameCheck, RefusesWhatTheFileCannotCarry) {
    struct Case {
        std::u16string name;
        std::optional<std::u16string> problem;
    };
    const std::u16string controls = u"A session name cannot contain line breaks, tabs or other control characters.";
    const std::u16string bracket = u"A session name cannot contain \"]\".";
    const std::u16string blanks = u"A session name cannot consist of blanks only.";
    // The sentence quotes the name in the letter case it was typed in but without its outer
    // blanks, so " THEME  " is reported as "THEME".
    const auto reserved = [](std::u16string_view name) {
        return u"\"" + std::u16string(name) + u"\" is a name the program keeps its own settings under. Choose another name.";
    };
    // Some rows fix which problem wins when more than one could apply: the empty name gets its own
    // sentence rather than the one for blanks, and "a]\nb" is reported for its line break, not its
    // bracket. The wide space U+3000 and the no-break space U+00A0 count as blanks here, although
    // TrimSessionName leaves U+00A0 in place.
    const Case cases[] = {
        {u"", u"Enter a name for the session."},
        {u"Office", std::nullopt},
        {u"Office 2 (backup)", std::nullopt},
        {u"[Office", std::nullopt},  // an opening bracket is carried
        {u"Office   ", std::nullopt},
        {u"  Office", std::nullopt},
        {u"B\u00FCro \u4E2D\u6587 \U0001F600", std::nullopt},
        {u"Office\x7f", std::nullopt},  // DEL is not below 32
        {u"Office]", bracket},
        {u"]", bracket},
        {u"a]b", bracket},
        {u"Office\n", controls},
        {u"Off\rice", controls},
        {u"Off\r\nice", controls},
        {u"Off\tice", controls},
        {std::u16string(u"Off\0ice", 7), controls},
        {u"Office\x1b", controls},
        {u"Office\x1f", controls},
        {u"a]\nb", controls},
        {u" ", blanks},
        {u"   ", blanks},
        {u"\u3000\u00A0 ", blanks},
        // The program's own sections, in any letter case and with the blanks
        // the file trims around names.
        {u"theme", reserved(u"theme")},
        {u"Theme", reserved(u"Theme")},
        {u"ZeltoViewer", reserved(u"ZeltoViewer")},
        {u"zeltoVIEWER", reserved(u"zeltoVIEWER")},
        {u" THEME  ", reserved(u"THEME")},
        {u"themes", std::nullopt},
        {u"theme 2", std::nullopt},
        {u"ZeltoViewer2", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SessionNameProblem(c.name), c.problem) << "case " << (&c - cases);
    }
}

TEST(EditorFields, ACopyTakesTheFirstFreeNumber) {
    const std::vector<std::u16string> stored = {u"Office", u"Office (2)", u"office (3)"};
    const auto taken = [&](std::u16string_view candidate) {
        // The file matches names in any letter case.
        for (const std::u16string& name : stored) {
            // The sizes must be compared first: std::equal is given no end for the candidate and
            // would read past a shorter one. The names in this test are ASCII, which keeps the
            // arguments of tolower in the range it is defined for.
            if (name.size() == candidate.size() &&
                std::equal(name.begin(), name.end(), candidate.begin(),
                           [](char16_t a, char16_t b) { return std::tolower(a) == std::tolower(b); })) {
                return true;
            }
        }
        return false;
    };
    // "Office (2)" is stored, and "office (3)" matches "Office (3)" apart from its case, so 4 is
    // the first free number.
    EXPECT_EQ(CopyName(u"Office", taken), u"Office (4)");
    EXPECT_EQ(CopyName(u"Lab  ", taken), u"Lab (2)");  // trailing blanks of a stored name are not kept
    // A number already at the end counts as part of the name and is not raised, so the result is
    // not "Office (4)".
    EXPECT_EQ(CopyName(u"Office (2)", taken), u"Office (2) (2)");
}

namespace {

const std::u16string kNoServer = u"Enter the name or address of the server.";
const std::u16string kNoRepeater = u"Enter the name or address of the repeater.";
const std::u16string kBadPort = u"The port must be a number from 1 to 65535.";
const std::u16string kNoBrackets = u"Write an IPv6 address in brackets, the port after them: [2001:db8::1]:5901.";

}  // namespace

// Each way an address fails has its sentence; which texts fail which way is
// the address reading's own table.
TEST(AddressCheck, SaysWhyTheViewerCouldNotConnect) {
    // Server and repeater addresses follow the same reading and differ only in the wording of some
    // sentences. "2001:db8::1" passes as an IPv6 address without a port, while "a:b:c" is neither
    // that nor a host with a port and gets the bracket hint. In "srv::0" the double colon
    // introduces a port, and 0 lies below the lowest allowed, 1.
    const struct {
        std::u16string text;
        std::optional<std::u16string> server, repeater;
    } cases[] = {
        {u"srv:1", std::nullopt, std::nullopt},
        {u"2001:db8::1", std::nullopt, std::nullopt},  // a host without brackets
        {u"  ", kNoServer, kNoRepeater},
        {u"-proxy", u"The server's name cannot start with \"-\".", u"The repeater's name cannot start with \"-\"."},
        {u"a:b:c", kNoBrackets, kNoBrackets},
        {u"srv::0", kBadPort, kBadPort},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressProblem(c.text, AddressKind::Server), c.server) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(AddressProblem(c.text, AddressKind::Repeater), c.repeater) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(AddressCheck, ARepeaterIdMustNotBeEmpty) {
    const std::u16string empty = u"Enter the ID the repeater knows the server by.";
    EXPECT_EQ(RepeaterIdProblem(u""), empty);
    EXPECT_EQ(RepeaterIdProblem(u"  "), empty);
    EXPECT_EQ(RepeaterIdProblem(u"123456789"), std::nullopt);
    EXPECT_EQ(RepeaterIdProblem(u"ID:123456789"), std::nullopt);  // as the hint shows it
}

// A host, repeater, ID or user a viewer would read as its own option is
// refused in its field, whichever connection kind its field belongs to.
TEST(EditorProblemsCheck, RefusesValuesAViewerWouldTakeForOptions) {
    EditorValues direct;
    direct.customName = u"Office";
    direct.hostPort = u"-proxy";
    direct.user = u"-viewOnly";
    direct.password = u"-nojpeg";            // a password is handed over as it is
    direct.notification = u"-proxy";         // and so is the notification
    // Comparing the whole record also proves that nothing else is reported: the password and the
    // notification start with a dash and add no entry. The second argument, false, stands for a
    // newly typed name, which is checked in full.
    EditorProblems expected;
    expected.host = u"The server's name cannot start with \"-\".";
    expected.user = u"The user name cannot start with \"-\".";
    EXPECT_EQ(FindEditorProblems(direct, false), expected);

    // The copy keeps the host "-proxy" that was just refused. With the repeater chosen the host is
    // no longer checked, so the expected record has no entry for it.
    EditorValues repeater = direct;
    repeater.repeater = true;
    // The blank in front does not hide the dash from the check.
    repeater.repeaterPort = u" -x:5500";
    repeater.idNumber = u"-1234";
    repeater.user = u"ann-lee";  // a dash inside is no option
    expected = EditorProblems{};
    expected.repeater = u"The repeater's name cannot start with \"-\".";
    expected.idNumber = u"The ID cannot start with \"-\".";
    EXPECT_EQ(FindEditorProblems(repeater, false), expected);
}

TEST(EditorProblemsCheck, OnlyTheFieldsOfTheChosenConnectionKindAreChecked) {
    EditorValues direct;
    direct.customName = u"Office";
    direct.hostPort = u"host:abc";
    direct.idNumber = u"";
    direct.repeaterPort = u"";  // hidden: stored as typed, not checked
    EditorProblems expected;
    expected.host = kBadPort;
    EXPECT_EQ(FindEditorProblems(direct, false), expected);
    direct.hostPort = u"host:5901";
    EXPECT_FALSE(FindEditorProblems(direct, false).Any());

    // The copy brings along the empty ID and repeater address, which raised nothing for a direct
    // connection and are now both reported.
    EditorValues repeater = direct;
    repeater.repeater = true;
    repeater.hostPort = u"";  // hidden now
    expected = EditorProblems{};
    expected.idNumber = u"Enter the ID the repeater knows the server by.";
    expected.repeater = kNoRepeater;
    EXPECT_EQ(FindEditorProblems(repeater, false), expected);
    repeater.idNumber = u"42";
    repeater.repeaterPort = u"rep.example:5500";
    EXPECT_FALSE(FindEditorProblems(repeater, false).Any());

    // Every problem at once, each in its own field.
    EditorValues none;
    // Default values mean a direct connection, so name and host are the only problems; the
    // repeater's two fields are not asked for.
    expected = EditorProblems{};
    expected.name = u"Enter a name for the session.";
    expected.host = kNoServer;
    EXPECT_EQ(FindEditorProblems(none, false), expected);
}

TEST(EditorProblemsCheck, AStoredSessionsLockedNameIsRefusedOnlyWhenEmpty) {
    EditorValues values;
    values.hostPort = u"host";
    // With the second argument true, a reserved name and one holding "]" both pass. "a]b" has to
    // stay last, because the check after the loop reuses the value the loop leaves behind.
    for (const std::u16string name : {u"Office", u"zeltoviewer", u"a]b"}) {
        values.customName = name;
        EXPECT_FALSE(FindEditorProblems(values, true).name.has_value());
    }
    EXPECT_TRUE(FindEditorProblems(values, false).name.has_value());  // "a]b" typed anew
    values.customName = u"";
    EXPECT_EQ(FindEditorProblems(values, true).name, u"Enter a name for the session.");
}
