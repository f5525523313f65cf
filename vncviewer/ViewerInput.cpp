#include "vncviewer/ViewerInput.h"

#include <windowsx.h>

#include <algorithm>

#include "vncviewer/KeyMapping.h"

namespace viewer {
namespace {

constexpr std::uint8_t kWheelUp = 1 << 3;
constexpr std::uint8_t kWheelDown = 1 << 4;
constexpr std::uint8_t kWheelLeft = 1 << 5;
constexpr std::uint8_t kWheelRight = 1 << 6;

// The character the key types in the current keyboard layout, as a keysym;
// 0 for none (a dead key waits for the next one).
std::uint32_t CharacterKeysym(unsigned virtualKey, unsigned scanCode) {
    BYTE state[256] = {};
    if (!::GetKeyboardState(state)) return 0;
    HKL layout = ::GetKeyboardLayout(0);
    wchar_t text[8] = {};
    int count = ::ToUnicodeEx(virtualKey, scanCode, state, text, 8, 0, layout);
    if (count < 0) return 0;  // a dead key: it shapes the next character
    const bool control = (state[VK_CONTROL] & 0x80) != 0;
    const bool altGr = (state[VK_RMENU] & 0x80) != 0 && (state[VK_LCONTROL] & 0x80) != 0;
    if (control && !altGr && (count == 0 || text[0] < 0x20)) {
        // Ctrl+key: the key's own character, not the control code.
        state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_RCONTROL] = 0;
        state[VK_MENU] = state[VK_LMENU] = state[VK_RMENU] = 0;
        count = ::ToUnicodeEx(virtualKey, scanCode, state, text, 8, 0, layout);
        if (count < 0) {
            // That made a dead key pending: clear it with a space.
            ::ToUnicodeEx(VK_SPACE, ::MapVirtualKeyExW(VK_SPACE, MAPVK_VK_TO_VSC, layout), state, text, 8, 0, layout);
            return 0;
        }
    }
    if (count <= 0) return 0;
    char32_t character = text[0];
    if (count >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        character = 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) + (text[1] - 0xDC00);
    } else if (count >= 2) {
        // A dead key that did not combine gives its accent and the key's
        // character: the last one is what this key typed.
        character = text[count - 1];
    }
    return KeysymForCharacter(character);
}

}  // namespace

bool IsButtonDown(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN;
}

bool IsButtonUp(UINT message) { return message == WM_LBUTTONUP || message == WM_MBUTTONUP || message == WM_RBUTTONUP; }

void KeyInput::OnKey(Connection& connection, WPARAM virtualKey, LPARAM flags, bool down, bool japaneseKeyboard) {
    KeyStroke key;
    key.virtualKey = static_cast<unsigned>(virtualKey);
    key.scanCode = static_cast<unsigned>((flags >> 16) & 0xFF);
    key.extended = ((flags >> 24) & 1) != 0;
    const unsigned id = key.scanCode != 0 ? (key.scanCode | (key.extended ? 0x100u : 0u)) : (0x10000u | key.virtualKey);
    if (!down) {
        auto pressed = pressed_.find(id);
        if (pressed != pressed_.end()) {
            connection.SendKey(pressed->second, false);
            pressed_.erase(pressed);
        }
        return;
    }
    std::uint32_t symbol = KeysymForVirtualKey(key, japaneseKeyboard);
    const bool character = symbol == 0;
    if (character) symbol = CharacterKeysym(key.virtualKey, key.scanCode);
    if (symbol == 0) return;
    auto isDown = [this](std::uint32_t modifier) {
        return std::any_of(pressed_.begin(), pressed_.end(), [&](const auto& entry) { return entry.second == modifier; });
    };
    // AltGr arrives as left Ctrl and right Alt. The server is told of both;
    // for the character they made it must not see them, or it would read
    // Ctrl+Alt+character.
    const bool altGrCharacter = character && isDown(keysym::kControlLeft) && isDown(keysym::kAltRight) &&
                                (::GetKeyState(VK_RMENU) & 0x8000) != 0;
    if (altGrCharacter) {
        connection.SendKey(keysym::kControlLeft, false);
        connection.SendKey(keysym::kAltRight, false);
    }
    auto previous = pressed_.find(id);
    if (previous != pressed_.end() && previous->second != symbol) connection.SendKey(previous->second, false);
    pressed_[id] = symbol;
    connection.SendKey(symbol, true);
    if (altGrCharacter) {
        connection.SendKey(keysym::kAltRight, true);
        connection.SendKey(keysym::kControlLeft, true);
    }
}

void KeyInput::ReleaseAll(Connection* connection) {
    if (connection) {
        for (const auto& [id, symbol] : pressed_) connection->SendKey(symbol, false);
    }
    pressed_.clear();
}

void PointerInput::OnMouse(Connection& connection, HWND window, const ViewLayout& layout, UINT message, WPARAM wParam,
                           LPARAM lParam) {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const bool wheel = message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL;
    if (wheel) ::ScreenToClient(window, &point);
    const WORD keys = GET_KEYSTATE_WPARAM(wParam);
    std::uint8_t buttons = 0;
    if (keys & MK_LBUTTON) buttons |= 1;
    if (keys & MK_MBUTTON) buttons |= 2;
    if (keys & MK_RBUTTON) buttons |= 4;
    lastPointer_ = WindowToFramebuffer(layout, point.x, point.y);
    buttons_ = buttons;
    if (wheel) {
        const bool vertical = message == WM_MOUSEWHEEL;
        int& rest = vertical ? wheelRest_ : horizontalWheelRest_;
        rest += GET_WHEEL_DELTA_WPARAM(wParam);
        // Each notch is one press and release of a wheel button.
        while (rest >= WHEEL_DELTA || rest <= -WHEEL_DELTA) {
            const bool positive = rest > 0;
            const std::uint8_t notch = vertical ? (positive ? kWheelUp : kWheelDown) : (positive ? kWheelRight : kWheelLeft);
            connection.SendPointer(lastPointer_.x, lastPointer_.y, static_cast<std::uint8_t>(buttons | notch));
            connection.SendPointer(lastPointer_.x, lastPointer_.y, buttons);
            rest += positive ? -WHEEL_DELTA : WHEEL_DELTA;
        }
        return;
    }
    connection.SendPointer(lastPointer_.x, lastPointer_.y, buttons);
    if (IsButtonUp(message) && buttons == 0) ::ReleaseCapture();
}

}  // namespace viewer
