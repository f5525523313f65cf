/*
 * Translates Windows key strokes and characters into the X11 keysyms that RFB key events carry.
 * KeysymForVirtualKey covers keys known by their function or position, using the extended flag and
 * the scan code to tell twin keys apart; KeysymForCharacter covers keys known by the text they
 * produce. Both return 0 when they have no keysym for the input, so a caller must check for that
 * before sending. Neither keeps any state.
 */
#include "vncviewer/KeyMapping.h"

namespace viewer {
namespace {

// Virtual-key codes (as winuser.h numbers them).
enum : unsigned {
    kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C, kVkReturn = 0x0D,
    kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13, kVkCapital = 0x14,
    kVkKana = 0x15, kVkKanji = 0x19, kVkEscape = 0x1B, kVkConvert = 0x1C, kVkNonConvert = 0x1D,
    kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
    kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
    kVkSelect = 0x29, kVkPrint = 0x2A, kVkExecute = 0x2B, kVkSnapshot = 0x2C,
    kVkInsert = 0x2D, kVkDelete = 0x2E, kVkHelp = 0x2F,
    kVkLeftWin = 0x5B, kVkRightWin = 0x5C, kVkApps = 0x5D,
    kVkNumpad0 = 0x60, kVkNumpad9 = 0x69,
    kVkMultiply = 0x6A, kVkAdd = 0x6B, kVkSeparator = 0x6C, kVkSubtract = 0x6D, kVkDecimal = 0x6E, kVkDivide = 0x6F,
    kVkF1 = 0x70, kVkF24 = 0x87,
    kVkNumLock = 0x90, kVkScroll = 0x91,
    kVkLeftShift = 0xA0, kVkRightShift = 0xA1, kVkLeftControl = 0xA2, kVkRightControl = 0xA3,
    kVkLeftMenu = 0xA4, kVkRightMenu = 0xA5,
    kVkOemAttn = 0xF0, kVkOemFinish = 0xF1, kVkOemCopy = 0xF2, kVkOemAuto = 0xF3, kVkOemEnlw = 0xF4,
    kVkOemBackTab = 0xF5,
};

// Windows does not mark the right Shift as extended, so its scan code is what tells it from the
// left one.
constexpr unsigned kRightShiftScanCode = 0x36;

// A key of the grey block (extended) or its keypad twin (not extended,
// NumLock off).
std::uint32_t BlockOrKeypad(bool extended, std::uint32_t block, std::uint32_t keypad) {
    // Home, for example, gives 0xff50 from the grey block and 0xff95 from the keypad.
    return extended ? block : keypad;
}

// Consulted only for a Japanese keyboard, because the codes are not unique to it: 0x15 and 0x19
// are also the Korean Hangul and Hanja keys.
std::uint32_t JapaneseKeysym(unsigned vk) {
    switch (vk) {
        case kVkKana: return 0xff27;        // Hiragana_Katakana
        case kVkKanji: return 0xff2a;       // Zenkaku_Hankaku (Alt+` on the 106 keyboard)
        case kVkConvert: return 0xff23;     // Henkan_Mode
        case kVkNonConvert: return 0xff22;  // Muhenkan
        case kVkOemAttn: return 0xff30;     // Eisu_toggle
        case kVkOemFinish: return 0xff26;   // Katakana
        case kVkOemCopy: return 0xff25;     // Hiragana
        case kVkOemAuto:
        case kVkOemEnlw: return 0xff2a;     // Zenkaku_Hankaku
        case kVkOemBackTab: return 0xff24;  // Romaji
        default: return 0;
    }
}

}  // namespace

// Letters, digits and punctuation have no case here and give 0, since their keysym depends on the
// layout and the character typed.
std::uint32_t KeysymForVirtualKey(const KeyStroke& key, bool japanese) {
    const unsigned vk = key.virtualKey;
    const bool ext = key.extended;
    // Both ranges are consecutive, so an offset is enough: F5 is 0x74 and gives 0xffbe + 4 =
    // 0xffc2.
    if (vk >= kVkF1 && vk <= kVkF24) return 0xffbe + (vk - kVkF1);
    // The digit codes arrive with NumLock on, and 0x67 gives 0xffb7, the keypad's 7 rather than
    // the character. With NumLock off the same keys arrive as Home, Left and so on, and are
    // handled in the switch.
    if (vk >= kVkNumpad0 && vk <= kVkNumpad9) return 0xffb0 + (vk - kVkNumpad0);
    switch (vk) {
        case kVkBack: return 0xff08;
        case kVkTab: return 0xff09;
        case kVkClear: return 0xff0b;
        case kVkReturn: return ext ? 0xff8d : 0xff0d;  // keypad Enter is extended
        // The generic Shift, Control and Alt codes name no side, so it is worked out here; the
        // sided codes below need no such test.
        case kVkShift: return key.scanCode == kRightShiftScanCode ? keysym::kShiftRight : keysym::kShiftLeft;
        case kVkLeftShift: return keysym::kShiftLeft;
        case kVkRightShift: return keysym::kShiftRight;
        case kVkControl: return ext ? keysym::kControlRight : keysym::kControlLeft;
        case kVkLeftControl: return keysym::kControlLeft;
        case kVkRightControl: return keysym::kControlRight;
        case kVkMenu: return ext ? keysym::kAltRight : keysym::kAltLeft;
        case kVkLeftMenu: return keysym::kAltLeft;
        case kVkRightMenu: return keysym::kAltRight;
        case kVkPause: return 0xff13;
        case kVkCapital: return 0xffe5;
        case kVkEscape: return 0xff1b;
        case kVkPrior: return BlockOrKeypad(ext, 0xff55, 0xff9a);
        case kVkNext: return BlockOrKeypad(ext, 0xff56, 0xff9b);
        case kVkEnd: return BlockOrKeypad(ext, 0xff57, 0xff9c);
        case kVkHome: return BlockOrKeypad(ext, 0xff50, 0xff95);
        case kVkLeft: return BlockOrKeypad(ext, 0xff51, 0xff96);
        case kVkUp: return BlockOrKeypad(ext, 0xff52, 0xff97);
        case kVkRight: return BlockOrKeypad(ext, 0xff53, 0xff98);
        case kVkDown: return BlockOrKeypad(ext, 0xff54, 0xff99);
        case kVkSelect: return 0xff60;
        case kVkPrint:
        case kVkSnapshot: return 0xff61;
        case kVkExecute: return 0xff62;
        case kVkInsert: return BlockOrKeypad(ext, 0xff63, 0xff9e);
        case kVkDelete: return BlockOrKeypad(ext, keysym::kDelete, 0xff9f);
        case kVkHelp: return 0xff6a;
        case kVkLeftWin: return 0xffeb;   // Super_L
        case kVkRightWin: return 0xffec;  // Super_R
        case kVkApps: return 0xff67;      // Menu
        case kVkMultiply: return 0xffaa;
        case kVkAdd: return 0xffab;
        case kVkSeparator: return 0xffac;
        case kVkSubtract: return 0xffad;
        case kVkDecimal: return 0xffae;
        case kVkDivide: return 0xffaf;
        case kVkNumLock: return 0xff7f;
        case kVkScroll: return 0xff14;
        default: return japanese ? JapaneseKeysym(vk) : 0;
    }
}

// Takes a whole code point: a caller holding UTF-16 must join surrogate pairs first, as a lone
// half gives 0.
std::uint32_t KeysymForCharacter(char32_t character) {
    switch (character) {
        // These control characters have keys of their own, so they are picked out before the range
        // test below rejects the rest. Carriage return and line feed both become Return.
        case U'\b': return 0xff08;
        case U'\t': return 0xff09;
        case U'\r':
        case U'\n': return 0xff0d;
        case 0x1B: return 0xff1b;
        default: break;
    }
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return 0;
    // Latin-1 keysyms equal their character codes: U+00E9 gives 0xe9.
    if (character <= 0xFF) return character;
    if ((character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) return 0;
    // Other characters use the Unicode keysym range, the code point plus 0x01000000: the euro
    // sign, U+20AC, gives 0x010020ac.
    return 0x01000000u + static_cast<std::uint32_t>(character);
}

}  // namespace viewer
