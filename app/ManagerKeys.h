#pragma once

// The program's own keys, which no embedded viewer sees: they are caught
// before any viewer while the program is the foreground window, so that the
// user can always leave a remote machine by keyboard. Every other key, Ctrl+
// Tab included, reaches the remote machine unchanged. Portable; the hook
// that feeds it is Win32 code (ui/KeyboardHook).

#include <optional>

enum class ManagerKey {
    Dashboard,    // Ctrl+Alt+Home
    PreviousTab,  // Ctrl+Alt+PageUp
    NextTab,      // Ctrl+Alt+PageDown
};

// The modifiers held when a key went down.
struct HeldModifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool windows = false;
};

// The program's key that a key going down makes, if any: exactly Ctrl and
// Alt with Home, PageUp or PageDown (virtual-key codes).
std::optional<ManagerKey> ManagerKeyOf(unsigned virtualKey, const HeldModifiers& held);

// The shortcut's text, as menus show it ("Ctrl+Alt+Home").
const char16_t* ManagerKeyText(ManagerKey key);
