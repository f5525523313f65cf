#pragma once

// From Windows keys and characters to the X keysyms RFB key events carry.
// Portable: virtual-key codes are plain numbers here, so the tables are
// tested natively. The window code asks KeysymForVirtualKey first; keys it
// does not know are characters, which the keyboard layout turns into text
// and KeysymForCharacter into keysyms.

#include <cstdint>

namespace viewer {

struct KeyStroke {
    unsigned virtualKey = 0;  // VK_ code
    unsigned scanCode = 0;    // bits 16..23 of the key message's lParam
    bool extended = false;    // bit 24: the right-hand or grey-block key
};

// The keysym of a key that stands for itself rather than for a character:
// editing and cursor keys, function keys, modifiers (left and right apart),
// the keypad, and with `japanese` the mode keys of Japanese keyboards
// (Zenkaku/Hankaku, Henkan, Muhenkan, Hiragana/Katakana, Eisu). 0 for a
// character key and for keys the viewer does not send.
std::uint32_t KeysymForVirtualKey(const KeyStroke& key, bool japanese);

// The keysym of a character: Latin-1 characters are their own keysym,
// control characters the keys that type them (Tab, Return, BackSpace,
// Escape), everything else from U+0100 on is 0x01000000 + the code point.
// 0 for characters no key types (other C0 and C1 controls, surrogates).
std::uint32_t KeysymForCharacter(char32_t character);

namespace keysym {
inline constexpr std::uint32_t kShiftLeft = 0xffe1;
inline constexpr std::uint32_t kShiftRight = 0xffe2;
inline constexpr std::uint32_t kControlLeft = 0xffe3;
inline constexpr std::uint32_t kControlRight = 0xffe4;
inline constexpr std::uint32_t kAltLeft = 0xffe9;
inline constexpr std::uint32_t kAltRight = 0xffea;
inline constexpr std::uint32_t kDelete = 0xffff;
}  // namespace keysym

}  // namespace viewer
