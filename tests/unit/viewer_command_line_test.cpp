/*
 * Checks the command line built to start a VNC viewer, both as exact text and as the words a
 * Windows program would receive. A small splitter written here plays the receiving side: it is
 * first checked against fixed examples, then used to take apart the lines the builder makes. That
 * way quoting is judged by what arrives, not by how it is written. The later tests cover the class
 * name reported with the line, the hand-over of the password by pipe or by option, and the stored
 * values that a viewer would read as options.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "common/Utf.h"
#include "viewer/ViewerCommandLine.h"

namespace {

// What a split yields: the words, program name first, and whether the reading relied on a form
// that parsers treat differently.
struct SplitLine {
    std::vector<std::u16string> args;
    // "" inside a quoted stretch: the C runtimes before and after 2008 and
    // CommandLineToArgvW disagree on it, so a line meant for any viewer must
    // never depend on it.
    bool dependsOnDoubledQuote = false;
};

// Splits a command line as CommandLineToArgvW and the Microsoft C runtime do.
// The program name ends at the next quote when it starts with one, else at
// the first blank, and knows no escapes. In the arguments after it, blanks
// outside quotes separate; 2n backslashes and a quote give n backslashes and
// open or close quoting; 2n+1 backslashes and a quote give n backslashes and
// a literal quote; backslashes before anything else are literal.
SplitLine SplitCommandLineLikeWindows(std::u16string_view line) {
    SplitLine result;
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    std::size_t i = 0;
    if (!line.empty() && line[0] == u'"') {
        const std::size_t close = line.find(u'"', 1);
        // Without a closing quote the name runs to the end of the line.
        const std::size_t end = close == std::u16string_view::npos ? line.size() : close;
        // end is the index of the closing quote, so the name holds end - 1 units: in "ab" with its
        // quotes the closing one is at 3 and two units are taken. For a line of one lone quote
        // this is substr(1, 0), which is valid and empty.
        result.args.emplace_back(line.substr(1, end - 1));
        // Steps over the closing quote, but not past the end when there was none.
        i = end == line.size() ? end : end + 1;
    } else {
        while (i < line.size() && !isBlank(line[i])) ++i;
        // An empty line ends up here and gives one empty program name, so args is never empty.
        result.args.emplace_back(line.substr(0, i));
    }
    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        // Tested after the blanks are skipped, so trailing blanks do not produce an empty last
        // argument.
        if (i == line.size()) break;
        std::u16string arg;
        // Quoting starts afresh with each argument, yet may open and close several times within
        // one: d"e f"g gives the single word de fg.
        bool quoted = false;
        // A blank ends the argument only outside quotes. An unclosed quote therefore takes in the
        // rest of the line.
        while (i < line.size() && (quoted || !isBlank(line[i]))) {
            const char16_t c = line[i];
            if (c == u'\\') {
                std::size_t run = 0;
                while (i + run < line.size() && line[i + run] == u'\\') ++run;
                // The whole run must be measured before anything is appended, because what follows
                // it decides whether its backslashes are literal or halved.
                const bool beforeQuote = i + run < line.size() && line[i + run] == u'"';
                if (!beforeQuote) {
                    arg.append(run, u'\\');
                    i += run;
                } else {
                    // Three backslashes and a quote give 3 / 2 = 1 backslash, then a literal quote
                    // because 3 is odd, and i moves on by 4. Four give two backslashes, and the
                    // quote is left to switch quoting.
                    arg.append(run / 2, u'\\');
                    if (run % 2 == 1) {
                        arg += u'"';
                        i += run + 1;
                    } else {
                        i += run;  // the quote opens or closes on the next turn
                    }
                }
            } else if (c == u'"') {
                // Applies only inside quotes, so a plain "" is not caught: its first quote opens,
                // and the second closes as long as no third follows.
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    result.dependsOnDoubledQuote = true;
                    // Takes one reading of the doubled quote, a literal quote with quoting still
                    // open. The flag set above tells the caller that the words after it depend on
                    // this choice.
                    arg += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += c;
                ++i;
            }
        }
        // Pushed even when empty, since "" on a command line is a real, empty argument.
        result.args.push_back(std::move(arg));
    }
    return result;
}

// The brackets show where each word ends, so empty words and outer blanks stay visible: p followed
// by an empty word prints as [p][].
std::string Printable(const std::vector<std::u16string>& args) {
    std::string out;
    for (const auto& a : args) out += "[" + Utf16ToUtf8(a) + "]";
    return out;
}

// Sets just the two fields that nearly every case needs; the rest keep the defaults of
// SessionSettings, on which the expected lines rely.
SessionSettings DirectSession(std::u16string host, std::u16string password) {
    SessionSettings s;
    s.host = std::move(host);
    s.password = std::move(password);
    return s;
}

}  // namespace

// The tests below trust the splitter to judge the builder, so it is held here to words written out
// by hand. A mistake in it could otherwise hide the same mistake in the quoting.
TEST(ViewerCommandLine, TheTestSplitterReadsTheDocumentedExamples) {
    const struct {
        std::u16string line;
        std::vector<std::u16string> args;
    } cases[] = {
        {uR"(p "abc" d e)", {u"p", u"abc", u"d", u"e"}},
        {uR"(p a\\b d"e f"g h)", {u"p", uR"(a\\b)", u"de fg", u"h"}},
        {uR"(p a\\\"b c d)", {u"p", uR"(a\"b)", u"c", u"d"}},
        {uR"(p a\\\\"b c" d e)", {u"p", uR"(a\\b c)", u"d", u"e"}},
        {uR"("C:\Program Files\v.exe" x)", {uR"(C:\Program Files\v.exe)", u"x"}},
        {uR"(p\" x)", {uR"(p\")", u"x"}},  // no escapes in the program name
        {u"p  \t a", {u"p", u"a"}},
        {u"p", {u"p"}},
    };
    for (const auto& c : cases) {
        const SplitLine split = SplitCommandLineLikeWindows(c.line);
        EXPECT_EQ(split.args, c.args) << Utf16ToUtf8(c.line) << " -> " << Printable(split.args);
        EXPECT_FALSE(split.dependsOnDoubledQuote) << Utf16ToUtf8(c.line);
    }
    // After a the splitter is inside quotes and meets two quotes in a row, which is the form it
    // has to report.
    EXPECT_TRUE(SplitCommandLineLikeWindows(uR"(p "a""b")").dependsOnDoubledQuote);
}

TEST(ViewerCommandLine, ClassNameEncodesWhatCannotStandInOneWord) {
    const struct {
        std::u16string name;
        std::u16string className;
    } cases[] = {
        {u"Office", u"vnc_Office"},
        {u"", u"vnc_"},
        {u"My Session", u"vnc_My%20Session"},
        {u"say \"hi\"", u"vnc_say%20%22hi%22"},
        {u"100%", u"vnc_100%25"},
        {u"a%20b", u"vnc_a%2520b"},  // differs from "a b"
        {u"tab\there", u"vnc_tab%09here"},
        {u"\x01\x1F", u"vnc_%01%1F"},  // uppercase hex digits
        {u"\r\n", u"vnc_%0D%0A"},
        {uR"(back\slash!#&'*-_.)", uR"(vnc_back\slash!#&'*-_.)"},  // all above 32 and not " or %
        {u"\u007F\u00A0", u"vnc_\u007F\u00A0"},                  // only codes 32 and below
        {u"\u00E9t\u00E9 \u65E5\u672C", u"vnc_\u00E9t\u00E9%20\u65E5\u672C"},
        {u"\xD83D\xDE00", u"vnc_\xD83D\xDE00"},  // code units, surrogates untouched
    };
    // Collects the results to show that different session names never share a class name within
    // the table.
    std::set<std::u16string> seen;
    for (const auto& c : cases) {
        EXPECT_EQ(ViewerClassName(c.name), c.className) << Utf16ToUtf8(c.name);
        seen.insert(ViewerClassName(c.name));
    }
    // A duplicate would make the set smaller than the table.
    EXPECT_EQ(seen.size(), std::size(cases));
    // Both would be vnc_a%20b if the percent sign were left as it is. Encoding it as %25 turns the
    // second into vnc_a%2520b.
    EXPECT_NE(ViewerClassName(u"a b"), ViewerClassName(u"a%20b"));
}

TEST(ViewerCommandLine, QuotesOnlyValuesWithBlanksOrQuotes) {
    const struct {
        std::u16string value;
        std::u16string quoted;
    } cases[] = {
        {u"", u"\"\""},  // an empty word, never the next option
        {u"plain", u"plain"},
        {uR"(C:\dir\)", uR"(C:\dir\)"},  // no blank, no quote: verbatim, backslashes too
        {u"-dsmplugin", u"-dsmplugin"},
        {u"a b", uR"("a b")"},
        {u"a\tb", u"\"a\tb\""},
        {u" ", uR"(" ")"},
        {uR"(a"b)", uR"("a\"b")"},
        {uR"(")", uR"("\"")"},
        {uR"("")", uR"("\"\"")"},
        {uR"(a\"b)", uR"("a\\\"b")"},       // a backslash before a quote is doubled
        {uR"(a\\"b)", uR"("a\\\\\"b")"},
        {uR"(dir\ x\)", uR"("dir\ x\\")"},   // before the closing quote too
        {uR"(a\\b c)", uR"("a\\b c")"},      // elsewhere backslashes stay single
        {uR"(x" -dsmplugin evil ")", uR"("x\" -dsmplugin evil \"")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteArgument(c.value), c.quoted) << Utf16ToUtf8(c.value);
    }
}

TEST(ViewerCommandLine, BuildsThePiecesInOrder) {
    // These options stand in every expected line, between the password and the class name. The
    // trailing blank matters, as the cases append the class name directly.
    const std::u16string fixed = u" -nostatus -directx -noborder -notoolbar -classname ";
    // Fills each optional piece at once, so that the case fixes their order as well as their
    // spelling.
    SessionSettings full = DirectSession(u"10.0.0.5:5901", u"secret");
    full.viewOnly = true;
    full.cursorType = 3;
    full.encoder = u"tight";
    full.user = u"admin";
    full.disableClipboard = true;
    full.notification = u"Support is connected";
    full.useEncryption = true;
    full.encryptionPlugin = u"MSRC4Plugin.dsm";
    full.alternativeKeybaord = true;

    // Through a repeater, the repeater's address and the ID take the place of the host, which must
    // not show up in the line although it is set.
    SessionSettings repeater = DirectSession(u"ignored-host", u"pw");
    repeater.useRepeater = true;
    repeater.repeater = u"rep.example:5500";
    repeater.idNumber = u"ID:1234";

    SessionSettings localCursor = DirectSession(u"h", u"p");
    localCursor.cursorType = 1;
    SessionSettings remoteCursor = DirectSession(u"h", u"p");
    remoteCursor.cursorType = 2;
    SessionSettings oddCursor = DirectSession(u"h", u"p");
    // Just types 1 and 3 add an option in these cases: 1 gives -nocursorshape and 3 gives
    // -noremotecursor. Type 2 and an unknown value such as -3 add nothing.
    oddCursor.cursorType = -3;

    SessionSettings emptyPlugin = DirectSession(u"h", u"p");
    // Encryption with no plug-in name still writes an empty word after -dsmplugin. Left out, the
    // next option would be taken as the name, which the variant with -JapKeyboard behind it shows.
    emptyPlugin.useEncryption = true;
    SessionSettings emptyPluginThenKeyboard = emptyPlugin;
    emptyPluginThenKeyboard.alternativeKeybaord = true;

    SessionSettings emptyRepeater = DirectSession(u"h", u"p");
    // Address and ID are both empty here and must remain two separate empty words, or -password
    // would move into their place.
    emptyRepeater.useRepeater = true;

    SessionSettings quotedNotification = DirectSession(u"h", u"p");
    quotedNotification.notification = u"say \"hi\"";
    SessionSettings injectingNotification = DirectSession(u"h", u"p");
    // The text closes a quote and goes on with an option. Its quotes have to be escaped so that
    // all of it stays the value of -InfoMsg.
    injectingNotification.notification = u"x\" -dsmplugin evil \"";
    SessionSettings backslashNotification = DirectSession(u"h", u"p");
    backslashNotification.notification = uR"(C:\)";
    SessionSettings oneWordNotification = DirectSession(u"h", u"p");
    // The notification gets quotes even as a single word, unlike the other values, which get them
    // only when needed.
    oneWordNotification.notification = u"hi";

    SessionSettings blanks = DirectSession(u"my host", u"pass word");
    blanks.user = u"Jane Doe";
    blanks.encoder = u"\"tight\"";

    SessionSettings otherName = DirectSession(u"h", u"p");
    // The record has its own name, but the class must come from the name passed as the second
    // argument.
    otherName.name = u"not this";

    const struct {
        const char* what;
        SessionSettings settings;
        std::u16string name;
        std::u16string line;
    } cases[] = {
        {"direct", DirectSession(u"server:5901", u"pw"), u"Office",
         u"vncviewer.exe server:5901 -password pw" + fixed + u"vnc_Office"},
        {"every piece", full, u"Office",
         u"vncviewer.exe 10.0.0.5:5901 -password secret" + fixed +
             u"vnc_Office -viewOnly -noremotecursor -encoding tight -user admin -disableclipboard"
             u" -InfoMsg \"Support is connected\" -dsmplugin MSRC4Plugin.dsm -JapKeyboard"},
        {"repeater", repeater, u"R", u"vncviewer.exe -proxy rep.example:5500 ID:1234 -password pw" + fixed + u"vnc_R"},
        {"empty repeater", emptyRepeater, u"R", u"vncviewer.exe -proxy \"\" \"\" -password p" + fixed + u"vnc_R"},
        {"local cursor", localCursor, u"S", u"vncviewer.exe h -password p" + fixed + u"vnc_S -nocursorshape"},
        {"remote cursor", remoteCursor, u"S", u"vncviewer.exe h -password p" + fixed + u"vnc_S"},
        {"unknown cursor", oddCursor, u"S", u"vncviewer.exe h -password p" + fixed + u"vnc_S"},
        {"empty password", DirectSession(u"h", u""), u"S", u"vncviewer.exe h -password \"\"" + fixed + u"vnc_S"},
        {"empty host", DirectSession(u"", u"p"), u"S", u"vncviewer.exe \"\" -password p" + fixed + u"vnc_S"},
        {"empty plug-in last", emptyPlugin, u"S", u"vncviewer.exe h -password p" + fixed + u"vnc_S -dsmplugin \"\""},
        {"empty plug-in", emptyPluginThenKeyboard, u"S",
         u"vncviewer.exe h -password p" + fixed + u"vnc_S -dsmplugin \"\" -JapKeyboard"},
        {"quote in notification", quotedNotification, u"S",
         u"vncviewer.exe h -password p" + fixed + uR"(vnc_S -InfoMsg "say \"hi\"")"},
        {"notification adds no option", injectingNotification, u"S",
         u"vncviewer.exe h -password p" + fixed + uR"(vnc_S -InfoMsg "x\" -dsmplugin evil \"")"},
        {"trailing backslash in notification", backslashNotification, u"S",
         u"vncviewer.exe h -password p" + fixed + uR"(vnc_S -InfoMsg "C:\\")"},
        {"one-word notification", oneWordNotification, u"S",
         u"vncviewer.exe h -password p" + fixed + uR"(vnc_S -InfoMsg "hi")"},
        {"blanks and quotes", blanks, u"My Session",
         u"vncviewer.exe \"my host\" -password \"pass word\"" + fixed +
             uR"(vnc_My%20Session -encoding "\"tight\"" -user "Jane Doe")"},
        {"the name passed, not the record's", otherName, u"this", u"vncviewer.exe h -password p" + fixed + u"vnc_this"},
    };
    for (const auto& c : cases) {
        // Both sides are turned into UTF-8 so that a failure prints as readable text.
        EXPECT_EQ(Utf16ToUtf8(BuildViewerCommandLine(c.settings, c.name)), Utf16ToUtf8(c.line)) << c.what;
    }
}

// Builds a line with an awkward value in each free field and splits it again. The words must come
// back unchanged, in place and in number: a value that broke apart or swallowed its neighbour
// would shift the list.
TEST(ViewerCommandLine, EveryValueArrivesAsExactlyOneArgument) {
    const std::u16string values[] = {
        u"My Session",
        u"a\"b",
        uR"(trailing\)",
        uR"(trailing blank \)",
        uR"(\\server\share dir\)",
        u"x\" -dsmplugin evil \"",
        u"\"",
        u"\"\"",
        uR"(\)",
        uR"(\")",
        uR"(a\\\"b c)",
        u" ",
        u"\t",
        u"two  blanks",
        u" leading",
        u"trailing ",
        u"\"quoted\"",
        u"%20 percent",
        u"-user x",
        u"-viewOnly",
        u"\u65E5\u672C \u8A9E\\",
    };
    for (const std::u16string& v : values) {
        // Fields not set here must add no option by default, or the expected list would be too
        // short.
        SessionSettings direct;
        direct.host = v;
        direct.password = v;
        direct.encoder = v;
        direct.user = v;
        direct.notification = v;
        direct.useEncryption = true;
        direct.encryptionPlugin = v;
        // The value also serves as the session name, where it is expected in its encoded form
        // rather than verbatim.
        const std::vector<std::u16string> expectedDirect = {
            u"vncviewer.exe", v, u"-password", v, u"-nostatus", u"-directx", u"-noborder", u"-notoolbar",
            u"-classname", ViewerClassName(v), u"-encoding", v, u"-user", v, u"-InfoMsg", v, u"-dsmplugin", v,
        };
        const std::u16string directLine = BuildViewerCommandLine(direct, v);
        const SplitLine directArgs = SplitCommandLineLikeWindows(directLine);
        EXPECT_EQ(directArgs.args, expectedDirect) << Utf16ToUtf8(directLine) << " -> " << Printable(directArgs.args);
        // A quote inside a value has to be written as \" and not as "", so that the words do not
        // hang on how a given parser reads the doubled form.
        EXPECT_FALSE(directArgs.dependsOnDoubledQuote) << Utf16ToUtf8(directLine);

        SessionSettings viaRepeater;
        viaRepeater.useRepeater = true;
        viaRepeater.repeater = v;
        viaRepeater.idNumber = v;
        // A plain word keeps the attention on the repeater and the ID, which stand next to each
        // other with no option name between them.
        viaRepeater.password = u"p";
        const std::vector<std::u16string> expectedRepeater = {
            u"vncviewer.exe", u"-proxy", v, v, u"-password", u"p", u"-nostatus", u"-directx", u"-noborder",
            u"-notoolbar", u"-classname", ViewerClassName(v),
        };
        const std::u16string repeaterLine = BuildViewerCommandLine(viaRepeater, v);
        const SplitLine repeaterArgs = SplitCommandLineLikeWindows(repeaterLine);
        EXPECT_EQ(repeaterArgs.args, expectedRepeater) << Utf16ToUtf8(repeaterLine);
        EXPECT_FALSE(repeaterArgs.dependsOnDoubledQuote) << Utf16ToUtf8(repeaterLine);
    }
}

// The class name is returned beside the line as well as written into it, and the two must agree,
// or a search by the returned name would miss the window the viewer opens.
TEST(ViewerCommandLine, TheLaunchSearchesForTheClassItsLineNames) {
    for (const std::u16string name : {u"Office", u"My Session", u"100% \"up\""}) {
        SessionSettings settings;
        settings.host = u"h";
        const ViewerStart start = ViewerStartFor(settings, name);
        // Without a hand-over argument the start uses the same line as the plain builder.
        EXPECT_EQ(start.commandLine, BuildViewerCommandLine(settings, name));
        const std::vector<std::u16string> args = SplitCommandLineLikeWindows(start.commandLine).args;
        const auto flag = std::find(args.begin(), args.end(), u"-classname");
        // These two have to be ASSERTs: going on would step past the end of the list or read a
        // word that is not there.
        ASSERT_NE(flag, args.end());
        ASSERT_NE(flag + 1, args.end());
        // Compared after splitting, so it is the word the viewer gets. For 100% "up" that is
        // vnc_100%25%20%22up%22, which needs no quotes.
        EXPECT_EQ(start.className, *(flag + 1)) << Utf16ToUtf8(name);
        EXPECT_EQ(start.className, ViewerClassName(name));
    }
}

TEST(ViewerCommandLine, OurViewerGetsThePipeAndTheLineNeverHoldsThePassword) {
    const std::u16string program = uR"(C:\Program Files\Zelto VNC\vncviewer.exe)";
    // Beside a plain word these hold a blank, a leading dash, a quote and nothing at all, the
    // values most likely to upset the words around them.
    const std::u16string passwords[] = {u"s3cret", u"pass word", u"-nojpeg", u"a\"b", u""};
    for (const std::u16string& password : passwords) {
        SessionSettings settings = DirectSession(u"h:1", password);
        settings.user = u"ann";
        // What follows the password words in each case. It is kept apart because only the words
        // between host and -nostatus vary.
        const std::vector<std::u16string> rest = {u"-nostatus", u"-directx", u"-noborder", u"-notoolbar",
                                                  u"-classname", u"vnc_S", u"-user", u"ann"};
        const struct {
            const char* what;
            ViewerHandOver handOver;
            std::vector<std::u16string> passwordWords;
        } cases[] = {
            {"our viewer with the pipe", {program, true, 1234}, {u"-passwordpipe", u"1234"}},
            {"our viewer without a pipe", {program, true, std::nullopt}, {}},  // it asks
            {"another viewer", {program, false, std::nullopt}, {u"-password", password}},
            {"another viewer never gets the pipe", {program, false, 1234}, {u"-password", password}},
        };
        // Every password meets every hand-over. The pipe number appears only for our viewer, and
        // the password only for another one, even when a pipe is offered there.
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", password " + Utf16ToUtf8(password));
            const ViewerStart start = ViewerStartFor(settings, u"S", c.handOver);
            std::vector<std::u16string> expected = {program, u"h:1"};
            // An empty password is an empty word, so that the next option is not taken for it.
            expected.insert(expected.end(), c.passwordWords.begin(), c.passwordWords.end());
            expected.insert(expected.end(), rest.begin(), rest.end());
            // Comparing the full list also proves that nothing extra was added, such as a pipe
            // option for another viewer.
            EXPECT_EQ(SplitCommandLineLikeWindows(start.commandLine).args, expected) << Utf16ToUtf8(start.commandLine);
            // The path holds a blank and must be quoted. The + 2 covers the two quotes around it.
            EXPECT_EQ(start.commandLine.substr(0, program.size() + 2), u'"' + program + u'"');
            if (c.handOver.ownViewer) {
                // Searching for an empty string succeeds at position 0, so the empty password
                // would fail this check without being in the line.
                if (!password.empty()) {
                    EXPECT_EQ(start.commandLine.find(password), std::u16string::npos) << Utf16ToUtf8(start.commandLine);
                }
                // The blank at the end is needed: without it the search would also hit
                // -passwordpipe, which is right for our viewer.
                EXPECT_EQ(start.commandLine.find(u"-password "), std::u16string::npos);
            }
        }
    }
}

// A session stored before the editor refused such values (or written by
// hand) is not handed to a viewer that would read a value as an option.
TEST(ViewerCommandLine, StoredValuesAViewerWouldTakeForOptionsAreNamed) {
    // Takes the fields in the order host, user, repeater switch, repeater, ID. Each session gets a
    // password that starts with a dash, so the cases without a finding also show that the password
    // is not examined.
    const auto session = [](std::u16string host, std::u16string user, bool viaRepeater, std::u16string repeater,
                            std::u16string id) {
        SessionSettings s = DirectSession(std::move(host), u"-nojpeg");  // a password is handed over, never read so
        s.user = std::move(user);
        s.useRepeater = viaRepeater;
        s.repeater = std::move(repeater);
        s.idNumber = std::move(id);
        return s;
    };
    const struct {
        SessionSettings settings;
        // The field to blame, or nothing when the session can be started.
        std::optional<std::u16string_view> named;
    } cases[] = {
        {session(u"h:1", u"ann", false, u"", u""), std::nullopt},
        {session(u"-proxy", u"ann", false, u"", u""), u"host"},
        {session(u"h", u"-viewOnly", false, u"", u""), u"user"},
        {session(u"-h", u"ann", true, u"rep:5500", u"12"), std::nullopt},  // the host is not used via a repeater
        {session(u"", u"", true, u"-rep", u"12"), u"repeater"},
        {session(u"", u"", true, u"rep", u"-12"), u"ID"},
        {session(u"h-1", u"a-b", false, u"-unused", u"-unused"), std::nullopt},
    };
    // A leading dash is what counts, so h-1 and a-b pass. Only fields that reach the line are
    // examined: the host without a repeater, the repeater and the ID with one. Hence -unused goes
    // unnoticed in the last case.
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.settings.host + u" / " + c.settings.user + u" / " + c.settings.repeater));
        EXPECT_EQ(ValueReadAsOption(c.settings), c.named);
    }
}
