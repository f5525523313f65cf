/*
 * Translates a key press with its held modifiers into one of three program shortcuts, and a
 * shortcut back into its menu text, without keeping any state, so a new shortcut needs a case in
 * both switches.
 */
#include "app/ManagerKeys.h"

namespace {

// Virtual-key codes (winuser.h), spelled out to keep this file portable.
constexpr unsigned kVirtualKeyPageUp = 0x21;    // VK_PRIOR
constexpr unsigned kVirtualKeyPageDown = 0x22;  // VK_NEXT
constexpr unsigned kVirtualKeyHome = 0x24;      // VK_HOME

}  // namespace

std::optional<ManagerKey> ManagerKeyOf(unsigned virtualKey, const HeldModifiers& held) {
    // Shift or a Windows key disqualifies the press: Ctrl+Alt+Shift+Home gives nothing, not
    // Dashboard.
    if (!held.control || !held.alt || held.shift || held.windows) return std::nullopt;
    switch (virtualKey) {
        case kVirtualKeyHome: return ManagerKey::Dashboard;
        case kVirtualKeyPageUp: return ManagerKey::PreviousTab;
        case kVirtualKeyPageDown: return ManagerKey::NextTab;
        default: return std::nullopt;
    }
}

const char16_t* ManagerKeyText(ManagerKey key) {
    switch (key) {
        case ManagerKey::Dashboard: return u"Ctrl+Alt+Home";
        case ManagerKey::PreviousTab: return u"Ctrl+Alt+PageUp";
        case ManagerKey::NextTab: return u"Ctrl+Alt+PageDown";
    }
    return u"";
}
