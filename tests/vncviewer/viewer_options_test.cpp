/*
 * Tests how the viewer turns its command line into ViewerOptions and how those values are used
 * further on. Lines are split by a small helper and read by ParseViewerArguments; server texts
 * then go through ParseServerAddress, repeater numbers through RepeaterIdBlock and encoding names
 * through EncodingsFor. One test starts at the manager's side, with BuildViewerCommandLine, so
 * that writer and reader are held to the same format. The thread through the parser tests is that
 * a value must never be mistaken for an option, nor an empty value for a missing one.
 */
#include <gtest/gtest.h>

#include "common/Utf.h"
#include "rfb/Encodings.h"
#include "vncviewer/EncodingChoice.h"
#include "vncviewer/ViewerOptions.h"
#include "viewer/ViewerCommandLine.h"

#include <algorithm>

using viewer::CursorMode;
using viewer::ParseServerAddress;
using viewer::ParseViewerArguments;
using viewer::ServerAddress;
using viewer::ViewerOptions;

namespace {

// Splits the way CommandLineToArgvW does for lines without backslashes:
// blanks outside double quotes separate, and "" is an empty word.
std::vector<std::u16string> Words(std::u16string_view line) {
    std::vector<std::u16string> words;
    std::u16string word;
    // Kept apart from the word's text, because a word can exist and be empty.
    bool inWord = false;
    bool quoted = false;
    for (char16_t c : line) {
        if (c == u'"') {
            // The quote itself is not copied, but it starts a word. That is how a pair of quotes
            // with nothing between them becomes an empty word instead of vanishing.
            quoted = !quoted;
            inWord = true;
        } else if (c == u' ' && !quoted) {
            // In a run of blanks only the first one ends a word; at the others inWord is already
            // false and nothing is added.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            // Blanks inside quotes arrive here as well and become part of the word.
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to end it.
    if (inWord) words.push_back(word);
    return words;
}

// The words after the program's name, as the viewer's main hands them over.
std::vector<std::u16string> Arguments(std::u16string_view line) {
    std::vector<std::u16string> words = Words(line);
    // Erasing from an empty vector is undefined, hence the check.
    if (!words.empty()) words.erase(words.begin());
    return words;
}

}  // namespace

// Both lines begin with the first argument, without a program name, so they are split by Words
// alone.
TEST(ViewerOptions, ReadsTheLinesTheManagerBuilds) {
    {
        // Direct session with every option.
        const ViewerOptions o = ParseViewerArguments(Words(
            u"office:1 -password s3cret -nostatus -directx -noborder -notoolbar -classname vnc_Office -viewOnly "
            u"-noremotecursor -encoding Zrle -user bob -disableclipboard -InfoMsg hello -dsmplugin MSRC4.dsm -JapKeyboard"));
        EXPECT_EQ(o.server, u"office:1");
        EXPECT_FALSE(o.useRepeater);
        // Stops the test here if there is no password, because the next line dereferences the
        // optional.
        ASSERT_TRUE(o.password.has_value());
        EXPECT_EQ(*o.password, u"s3cret");
        EXPECT_EQ(o.className, u"vnc_Office");
        EXPECT_TRUE(o.viewOnly);
        // The two cursor options differ: -noremotecursor gives Hidden, while -nocursorshape in the
        // second block gives InPicture.
        EXPECT_EQ(o.cursor, CursorMode::Hidden);
        EXPECT_EQ(o.encoding, u"Zrle");
        EXPECT_EQ(o.user, u"bob");
        EXPECT_FALSE(o.clipboard);
        EXPECT_EQ(o.infoMessage, u"hello");
        // Whether a plug-in was asked for is held apart from its name, since the second block asks
        // for one with an empty name.
        EXPECT_TRUE(o.encryptionPlugin);
        EXPECT_EQ(o.encryptionPluginName, u"MSRC4.dsm");
        EXPECT_TRUE(o.japaneseKeyboard);
    }
    {
        // Repeater, empty password, empty plug-in name, "track local".
        const ViewerOptions o = ParseViewerArguments(
            Words(u"-proxy rep.example:5901 1234 -password \"\" -nostatus -classname vnc_R -nocursorshape -dsmplugin \"\" -JapKeyboard"));
        EXPECT_TRUE(o.useRepeater);
        EXPECT_EQ(o.repeater, u"rep.example:5901");
        EXPECT_EQ(o.repeaterId, u"1234");
        // -proxy took the two words after it, so no bare word was left to be the server.
        EXPECT_EQ(o.server, u"");
        // An empty password counts as given; a line without the option leaves the optional without
        // a value.
        ASSERT_TRUE(o.password.has_value());
        EXPECT_EQ(*o.password, u"");
        EXPECT_EQ(o.className, u"vnc_R");
        EXPECT_EQ(o.cursor, CursorMode::InPicture);
        EXPECT_TRUE(o.encryptionPlugin);
        EXPECT_EQ(o.encryptionPluginName, u"");
        EXPECT_TRUE(o.japaneseKeyboard);
        EXPECT_TRUE(o.clipboard);
        EXPECT_FALSE(o.viewOnly);
    }
}

TEST(ViewerOptions, IgnoresUnknownOptionsAndLaterBareWordsAndMatchesNamesInAnyCase) {
    // The unknown -fullscreen takes no value, so host is still the first bare word and becomes the
    // server. The later bare word extra changes nothing, and -classname finds no word after it.
    const ViewerOptions o = ParseViewerArguments(
        {u"-fullscreen", u"host", u"-PASSWORD", u"pw", u"extra", u"-ViewOnly", u"-quality", u"3", u"-classname"});
    EXPECT_EQ(o.server, u"host");
    EXPECT_EQ(*o.password, u"pw");
    EXPECT_TRUE(o.viewOnly);
    EXPECT_EQ(o.jpegQuality, 3);
    EXPECT_EQ(o.className, u"");  // no value at the end of the line
    EXPECT_FALSE(ParseViewerArguments({u"host"}).password.has_value());
    // -1 stands for no JPEG at all, the lossless choice.
    EXPECT_EQ(ParseViewerArguments({u"host", u"-nojpeg"}).jpegQuality, -1);
    EXPECT_EQ(ParseViewerArguments({u"host", u"-quality", u"12"}).jpegQuality, 8);  // out of range: the default
}

// The name must match as a whole, though in any case. In the last row the option's name stands
// where the password belongs and is taken as that.
TEST(ViewerOptions, ResizeRemoteIsOffUnlessAskedFor) {
    const struct {
        std::u16string_view line;
        bool resizeRemote;
    } cases[] = {
        {u"host", false},
        {u"host -resizeremote", true},
        {u"-ResizeRemote host -password pw", true},
        {u"host -RESIZEREMOTE -viewOnly", true},
        {u"host -resizeremote1", false},      // another word
        {u"host -resize remote", false},
        {u"host -password -resizeremote", false},  // the password, not the option
    };
    for (const auto& c : cases) {
        const ViewerOptions o = ParseViewerArguments(Words(c.line));
        EXPECT_EQ(o.resizeRemote, c.resizeRemote) << Utf16ToUtf8(std::u16string(c.line));
        // Also shows that neither the option nor the stray word remote displaces the server.
        EXPECT_EQ(o.server, u"host") << Utf16ToUtf8(std::u16string(c.line));
    }
}

// The word after an option is its value, whatever it holds: no value a user
// typed becomes an option of its own.
TEST(ViewerOptions, TheWordAfterAnOptionIsItsValueAlways) {
    const struct {
        std::vector<std::u16string> words;
        // In the order of the checks below. The password "(none)" stands for an option that was
        // not given, as opposed to an empty value.
        std::u16string password, user, infoMessage, repeater, repeaterId;
        bool viewOnly, useRepeater;
        // Shows whether -nojpeg was taken as an option: -1 if so, the default 8 if it was used up
        // as a value. Only the fourth row, where an empty password precedes it, gives -1.
        int jpegQuality;
    } cases[] = {
        {{u"h", u"-password", u"-nojpeg"}, u"-nojpeg", u"", u"", u"", u"", false, false, 8},
        {{u"h", u"-user", u"-viewOnly", u"-password", u"pw"}, u"pw", u"-viewOnly", u"", u"", u"", false, false, 8},
        {{u"h", u"-InfoMsg", u"-proxy", u"-password", u"pw"}, u"pw", u"", u"-proxy", u"", u"", false, false, 8},
        {{u"h", u"-password", u"", u"-nojpeg"}, u"", u"", u"", u"", u"", false, false, -1},
        {{u"-proxy", u"-viewOnly", u"-nojpeg", u"-password", u"pw"}, u"pw", u"", u"", u"-viewOnly", u"-nojpeg", false, true, 8},
        {{u"-proxy", u"", u"", u"-viewOnly"}, u"(none)", u"", u"", u"", u"", true, true, 8},
        {{u"h", u"-viewOnly", u"-password"}, u"", u"", u"", u"", u"", true, false, 8},  // nothing after it: empty
    };
    for (const auto& c : cases) {
        const ViewerOptions o = ParseViewerArguments(c.words);
        // Each row has at least three words, so both indexes exist; a shorter row would read past
        // the end.
        const std::string shown = Utf16ToUtf8(c.words[1]) + " " + Utf16ToUtf8(c.words[2]);
        EXPECT_EQ(o.password.value_or(u"(none)"), c.password) << shown;
        EXPECT_EQ(o.user, c.user) << shown;
        EXPECT_EQ(o.infoMessage, c.infoMessage) << shown;
        EXPECT_EQ(o.repeater, c.repeater) << shown;
        EXPECT_EQ(o.repeaterId, c.repeaterId) << shown;
        EXPECT_EQ(o.viewOnly, c.viewOnly) << shown;
        EXPECT_EQ(o.useRepeater, c.useRepeater) << shown;
        EXPECT_EQ(o.jpegQuality, c.jpegQuality) << shown;
    }
}

// What the manager writes for a session our viewer reads back as that
// session: values that look like options, empty ones and the address.
TEST(ViewerOptions, ReadsBackWhatTheManagerWritesForASession) {
    // The password, user and message are all spelled like real options, so a mix-up would show as
    // a changed setting further down.
    SessionSettings s;
    s.host = u"srv::22";
    s.password = u"-nojpeg";
    s.user = u"-viewOnly";
    s.notification = u"-proxy";
    s.useEncryption = true;  // an empty plug-in name, then another option
    s.alternativeKeybaord = true;
    // The built line begins with the program's name, which Arguments drops before parsing.
    const ViewerOptions o = ParseViewerArguments(Arguments(BuildViewerCommandLine(s, u"Lab")));
    EXPECT_EQ(o.server, u"srv::22");
    // A double colon gives the port itself, so 22 is not added to 5900.
    EXPECT_EQ(ParseServerAddress(o.server), (ServerAddress{"srv", 22}));
    EXPECT_FALSE(o.useRepeater);
    EXPECT_EQ(o.password, std::optional<std::u16string>(u"-nojpeg"));
    // Still the default, which proves that -nojpeg arrived as the password and did not act as an
    // option.
    EXPECT_EQ(o.jpegQuality, 8);
    EXPECT_EQ(o.user, u"-viewOnly");
    EXPECT_FALSE(o.viewOnly);
    EXPECT_EQ(o.infoMessage, u"-proxy");
    EXPECT_TRUE(o.encryptionPlugin);
    EXPECT_EQ(o.encryptionPluginName, u"");
    // Would fail if the empty plug-in name had been lost on the way and the keyboard option taken
    // as the name.
    EXPECT_TRUE(o.japaneseKeyboard);
    EXPECT_EQ(o.className, u"vnc_Lab");

    // The same settings go on with password and repeater number emptied, so the other values stay
    // as set above.
    s.password.clear();
    s.useRepeater = true;
    s.repeater = u"rep:1";
    s.idNumber.clear();
    const ViewerOptions viaRepeater = ParseViewerArguments(Arguments(BuildViewerCommandLine(s, u"Lab")));
    EXPECT_TRUE(viaRepeater.useRepeater);
    // The repeater's address follows the same rule as a server's: 1 is a display, 5900 + 1 = 5901.
    EXPECT_EQ(ParseServerAddress(viaRepeater.repeater), (ServerAddress{"rep", 5901}));
    // The empty number must keep its place in the line, or -proxy would take the next option as
    // its second word.
    EXPECT_EQ(viaRepeater.repeaterId, u"");
    // The manager writes an emptied password as an empty value, and it comes back as given, not as
    // absent.
    EXPECT_EQ(viaRepeater.password, std::optional<std::u16string>(u""));
    EXPECT_EQ(viaRepeater.className, u"vnc_Lab");
}

// The count must be exactly one, so a list naming either of them twice fails as well.
TEST(EncodingChoice, AsksForContinuousUpdatesAndFences) {
    for (const char* name : {"Auto", "Raw", "Hextile"}) {
        const std::vector<std::int32_t> list = viewer::EncodingsFor(name, 8, true, true);
        EXPECT_EQ(std::count(list.begin(), list.end(), rfb::encoding::kContinuousUpdates), 1) << name;
        EXPECT_EQ(std::count(list.begin(), list.end(), rfb::encoding::kFence), 1) << name;
    }
}

// After a single colon, 0 to 99 is a display added to 5900 and a larger number is the port itself:
// 99 gives 5999, 100 gives 100. Ports outside 1 to 65535, signs and trailing letters give no
// address. Brackets are removed from the host, which is handed on as UTF-8.
TEST(ViewerOptions, ServerAddressesFollowTheDisplayRule) {
    const struct {
        std::u16string text;
        std::optional<ServerAddress> expected;
    } cases[] = {
        {u"host", ServerAddress{"host", 5900}},
        {u"host:0", ServerAddress{"host", 5900}},
        {u"host:1", ServerAddress{"host", 5901}},
        {u"host:99", ServerAddress{"host", 5999}},
        {u"host:100", ServerAddress{"host", 100}},
        {u"host:5901", ServerAddress{"host", 5901}},
        {u"host::1", ServerAddress{"host", 1}},        // "::" is always a port
        {u"host::5900", ServerAddress{"host", 5900}},
        {u"127.0.0.1:65535", ServerAddress{"127.0.0.1", 65535}},
        {u"[::1]", ServerAddress{"::1", 5900}},
        {u"[::1]:2", ServerAddress{"::1", 5902}},
        {u"[fe80::1]::22", ServerAddress{"fe80::1", 22}},
        {u"\u00E9t\u00E9:1", ServerAddress{"\xC3\xA9t\xC3\xA9", 5901}},
        {u"", std::nullopt},
        {u":1", std::nullopt},         // no host
        {u"host:", std::nullopt},
        {u"host:65536", std::nullopt},
        {u"host:-1", std::nullopt},
        {u"host:1a", std::nullopt},
        {u"[::1", std::nullopt},
        {u"[::1]x", std::nullopt},
        {u"2001:db8::1", ServerAddress{"2001:db8::1", 5900}},  // an IPv6 address without brackets is a host
        {u"host::0", std::nullopt},
        {u"-proxy", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseServerAddress(c.text), c.expected) << Utf16ToUtf8(c.text);
    }
}

TEST(ViewerOptions, RepeaterIdBlockIsIdAndDigitsZeroPaddedTo250Bytes) {
    const auto block = viewer::RepeaterIdBlock(u"1234");
    // The lines below dereference the optional, so the test must end here if it is empty.
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->size(), 250u);
    // Seven bytes: three for the prefix and four digits. The loop that follows expects zeros from
    // index 7 to the end.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data()), 7), "ID:1234");
    for (std::size_t i = 7; i < block->size(); ++i) ASSERT_EQ((*block)[i], 0) << i;
    EXPECT_FALSE(viewer::RepeaterIdBlock(u"").has_value());
    EXPECT_FALSE(viewer::RepeaterIdBlock(u"12a").has_value());
    EXPECT_FALSE(viewer::RepeaterIdBlock(u"-5").has_value());
    // The longest number that fits: 3 + 246 = 249 bytes, which leaves one of the 250 for the NUL.
    // One more digit would fill the block.
    EXPECT_TRUE(viewer::RepeaterIdBlock(std::u16string(246, u'9')).has_value());   // "ID:" + 246 + one NUL
    EXPECT_FALSE(viewer::RepeaterIdBlock(std::u16string(247, u'9')).has_value());  // no NUL would be left
}

TEST(EncodingChoice, TheChosenEncodingFirstAndNoJpegLevelWhenLossless) {
    using namespace rfb::encoding;
    const struct {
        // Matched in any case, as RAW and hextile show. A name that is not known, such as Mosaic,
        // gives the same first encoding as Auto.
        std::string name;
        int quality;
        std::int32_t first;
    } cases[] = {
        {"Auto", 8, kTight}, {"video", 8, kTight}, {"Zrle", 8, kZrle}, {"hextile", 8, kHextile},
        {"Zlib", -1, kZlib}, {"Raw", -1, kRaw},    {"RAW", 5, kRaw},   {"Mosaic", 8, kTight},
    };
    for (const auto& c : cases) {
        const std::vector<std::int32_t> list = viewer::EncodingsFor(c.name, c.quality, true, true);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front(), c.first) << c.name;
        // Raw belongs in each list, but must not appear a second time where it was also the chosen
        // encoding.
        EXPECT_EQ(std::count(list.begin(), list.end(), kRaw), 1) << c.name;
        // The JPEG levels are ten consecutive numbers from kQualityLevel0 on, so a range check
        // finds whichever was put in.
        const bool jpeg = std::any_of(list.begin(), list.end(), [](std::int32_t e) { return e >= kQualityLevel0 && e <= kQualityLevel0 + 9; });
        EXPECT_EQ(jpeg, c.quality >= 0) << c.name;
        // Level 8 is listed as kQualityLevel0 + 8. A negative quality must list no level at all.
        if (c.quality >= 0) EXPECT_NE(std::find(list.begin(), list.end(), kQualityLevel0 + c.quality), list.end());
    }
    // The third argument governs the cursor shapes and the fourth the clipboard. Each is switched
    // off alone, and here the clipboard must remain in the list.
    const std::vector<std::int32_t> noShape = viewer::EncodingsFor("Auto", 8, false, true);
    EXPECT_EQ(std::find(noShape.begin(), noShape.end(), kCursor), noShape.end());
    EXPECT_EQ(std::find(noShape.begin(), noShape.end(), kXCursor), noShape.end());
    EXPECT_NE(std::find(noShape.begin(), noShape.end(), kExtendedClipboard), noShape.end());
    const std::vector<std::int32_t> noClipboard = viewer::EncodingsFor("Auto", 8, true, false);
    EXPECT_EQ(std::find(noClipboard.begin(), noClipboard.end(), kExtendedClipboard), noClipboard.end());
}

// The whole name must be TLS, in any case: TLS.dsm is another plug-in, and the word TLS after
// -password is merely a password.
TEST(ViewerOptions, DsmPluginTlsRequiresOurOwnTlsAndNoOtherNameDoes) {
    const struct {
        std::u16string_view line;
        bool requiresTls;
    } cases[] = {
        {u"host -dsmplugin TLS", true},
        {u"host -dsmplugin tls", true},
        {u"host -DSMPlugin Tls -password x", true},
        {u"host -dsmplugin SecureVNCPlugin64.dsm", false},
        {u"host -dsmplugin TLS.dsm", false},
        {u"host -dsmplugin -password x", false},  // an empty name
        {u"host -password TLS", false},
        {u"host", false},
    };
    for (const auto& c : cases) {
        // Copies each UTF-16 unit into a char, which suits these lines because they are plain
        // ASCII.
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        const ViewerOptions options = ParseViewerArguments(Words(c.line));
        EXPECT_EQ(viewer::RequiresOwnTls(options), c.requiresTls);
        // Any other plug-in name still marks the session as asking for one.
        if (!c.requiresTls && c.line.find(u"-dsmplugin") != std::u16string_view::npos) {
            EXPECT_TRUE(options.encryptionPlugin);
        }
    }
}

// The number must fit 32 bits: 4294967295 is the largest, and one more is turned down instead of
// wrapping to 0. A number with a letter behind it is refused whole, not read up to the letter.
TEST(ViewerOptions, PasswordPipeTakesAHandleNumber) {
    const struct {
        std::u16string_view line;
        std::optional<std::uint32_t> pipe;
    } cases[] = {
        {u"host -passwordpipe 1234", 1234u},
        {u"host -PasswordPipe 4294967295", 4294967295u},
        {u"host -passwordpipe 4294967296", std::nullopt},  // wider than a handle's value
        {u"host -passwordpipe 12x", std::nullopt},
        {u"host -passwordpipe", std::nullopt},
        {u"host", std::nullopt},
    };
    for (const auto& c : cases) {
        const ViewerOptions o = ParseViewerArguments(Words(c.line));
        EXPECT_EQ(o.passwordPipe, c.pipe) << Utf16ToUtf8(std::u16string(c.line));
        // The pipe option never fills the password itself, not even when its number is unusable.
        EXPECT_FALSE(o.password.has_value()) << Utf16ToUtf8(std::u16string(c.line));
        // A bad number is still used up as the option's value, so the server stays host.
        EXPECT_EQ(o.server, u"host") << Utf16ToUtf8(std::u16string(c.line));
    }
}
