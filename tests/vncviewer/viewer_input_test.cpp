#include <gtest/gtest.h>

#include <string>

#include "vncviewer/ClipboardFocus.h"
#include "vncviewer/ClipboardText.h"
#include "vncviewer/KeyMapping.h"

using viewer::KeyStroke;
using viewer::KeysymForCharacter;
using viewer::KeysymForVirtualKey;

TEST(KeyMapping, KeysThatStandForThemselves) {
    const struct {
        KeyStroke key;
        bool japanese;
        std::uint32_t keysym;
    } cases[] = {
        {{0x0D, 0x1C, false}, false, 0xff0d},  // Return
        {{0x0D, 0x1C, true}, false, 0xff8d},   // keypad Enter
        {{0x10, 0x2A, false}, false, 0xffe1},  // left Shift
        {{0x10, 0x36, false}, false, 0xffe2},  // right Shift (told apart by its scan code)
        {{0x11, 0x1D, false}, false, 0xffe3},  // left Ctrl
        {{0x11, 0x1D, true}, false, 0xffe4},   // right Ctrl
        {{0x12, 0x38, false}, false, 0xffe9},  // left Alt
        {{0x12, 0x38, true}, false, 0xffea},   // right Alt (AltGr)
        {{0x2E, 0x53, true}, false, 0xffff},   // Delete
        {{0x2E, 0x53, false}, false, 0xff9f},  // keypad Delete (NumLock off)
        {{0x25, 0x4B, true}, false, 0xff51},   // Left
        {{0x25, 0x4B, false}, false, 0xff96},  // keypad Left
        {{0x24, 0x47, true}, false, 0xff50},   // Home
        {{0x70, 0x3B, false}, false, 0xffbe},  // F1
        {{0x7B, 0x58, false}, false, 0xffc9},  // F12
        {{0x87, 0x76, false}, false, 0xffd5},  // F24
        {{0x60, 0x52, false}, false, 0xffb0},  // keypad 0
        {{0x69, 0x49, false}, false, 0xffb9},  // keypad 9
        {{0x6F, 0x35, true}, false, 0xffaf},   // keypad divide
        {{0x5B, 0x5B, true}, false, 0xffeb},   // left Windows key: Super_L
        {{0x1B, 0x01, false}, false, 0xff1b},  // Escape
        {{0x41, 0x1E, false}, false, 0},       // 'A' is a character key
        {{0xBA, 0x27, false}, false, 0},       // OEM keys too
        {{0x1C, 0x79, false}, false, 0},       // Henkan: sent only with -JapKeyboard
        {{0x1C, 0x79, false}, true, 0xff23},
        {{0x1D, 0x7B, false}, true, 0xff22},   // Muhenkan
        {{0xF3, 0x29, false}, true, 0xff2a},   // Zenkaku/Hankaku
        {{0x15, 0x70, false}, true, 0xff27},   // Hiragana/Katakana
        {{0xF0, 0x3A, false}, true, 0xff30},   // Eisu
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeysymForVirtualKey(c.key, c.japanese), c.keysym)
            << std::hex << "vk " << c.key.virtualKey << " ext " << c.key.extended << " jp " << c.japanese;
    }
}

TEST(KeyMapping, CharactersToKeysyms) {
    const struct {
        char32_t character;
        std::uint32_t keysym;
    } cases[] = {
        {U'a', 0x61}, {U'Z', 0x5a}, {U' ', 0x20}, {U'~', 0x7e},
        {U'\u00e9', 0xe9},                      // Latin-1 is its own keysym
        {U'\u00a0', 0xa0}, {U'\u00ff', 0xff},
        {U'\u20ac', 0x010020ac},                // euro sign
        {U'\u3042', 0x01003042},                // hiragana a
        {U'\U0001F600', 0x0101F600},
        {U'\t', 0xff09}, {U'\r', 0xff0d}, {U'\b', 0xff08}, {U'\x1b', 0xff1b},
        {U'\x01', 0}, {U'\x7f', 0}, {U'\u0085', 0}, {char32_t{0xD800}, 0}, {char32_t{0x110000}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeysymForCharacter(c.character), c.keysym) << std::hex << static_cast<std::uint32_t>(c.character);
    }
}

TEST(ClipboardText, WindowsTextToRfbLatin1AndBack) {
    EXPECT_EQ(viewer::ToRfbCutText(u"line 1\r\nline 2\rline 3\n"), "line 1\nline 2\nline 3\n");
    EXPECT_EQ(viewer::ToRfbCutText(u"caf\u00e9 \u20ac \U0001F600!"), "caf\xe9 ? ?!");
    EXPECT_EQ(viewer::ToRfbCutText(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(viewer::FromRfbCutText("line 1\nline 2\r\n\xe9"), u"line 1\r\nline 2\r\n\u00e9");
    EXPECT_EQ(viewer::FromRfbCutText(std::string("x\0y", 3)), u"x");
    // What goes out and comes back is the same text.
    const std::u16string text = u"r\u00e9sum\u00e9\r\n\u00bfqu\u00e9?\r\n";
    EXPECT_EQ(viewer::FromRfbCutText(viewer::ToRfbCutText(text)), text);
}

TEST(ClipboardText, WindowsTextToUtf8AndBack) {
    EXPECT_EQ(viewer::ToClipboardUtf8(u"line 1\r\nline 2\rline 3\n"), "line 1\nline 2\nline 3\n");
    EXPECT_EQ(viewer::ToClipboardUtf8(u"caf\u00e9 \u20ac \U0001F600 \u65e5\u672c"),
              "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(viewer::ToClipboardUtf8(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(viewer::ToClipboardUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");  // lone surrogate
    EXPECT_EQ(viewer::FromClipboardUtf8("line 1\nline 2\r\n\xE2\x9C\x93"), u"line 1\r\nline 2\r\n\u2713");
    EXPECT_EQ(viewer::FromClipboardUtf8(std::string("x\0y", 3)), u"x");
    EXPECT_EQ(viewer::FromClipboardUtf8("bad \xC3 byte"), u"bad \uFFFD byte");
    // Every character survives the way out and back, unlike Latin-1.
    const std::u16string text = u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u2713\r\n\U0001F600\r\n";
    EXPECT_EQ(viewer::FromClipboardUtf8(viewer::ToClipboardUtf8(text)), text);
}

// Each step: 'g' the session gains the focus, 'l' it loses it, 'c' the local
// clipboard changes. What goes to the server: 'S' for a step that sends, '.'
// for one that does not.
TEST(ClipboardFocus, TheLocalClipboardGoesOutOnlyWithTheFocusAndAChangeMadeAwayOnTheReturn) {
    const struct {
        const char* steps;
        const char* sent;
    } cases[] = {
        {"c", "."},             // before the window ever had the focus
        {"cg", ".S"},           // ... announced when it first gets it
        {"gc", ".S"},           // copied while working in the session
        {"gcc", ".SS"},
        {"glc", "..."},         // copied in another program: stays here
        {"glccg", "....S"},     // two copies away: one announcement on the return
        {"glcgl", "...S."},
        {"glcglg", "...S.."},   // announced once, not at every return
        {"glgg", "...."},       // nothing changed away: nothing to announce
        {"glcgc", "...SS"},
    };
    for (const auto& c : cases) {
        ClipboardFocus rule;
        std::string sent;
        for (const char* step = c.steps; *step; ++step) {
            bool sends = false;
            if (*step == 'g') sends = rule.FocusGained();
            if (*step == 'l') rule.FocusLost();
            if (*step == 'c') sends = rule.LocalChanged();
            sent.push_back(sends ? 'S' : '.');
        }
        EXPECT_EQ(sent, c.sent) << c.steps;
    }
}
