// The program's own keys: exactly Ctrl+Alt with Home, PageUp or PageDown.
// Everything else, Ctrl+Tab and the keys with one modifier more included,
// belongs to the remote machine.

#include <gtest/gtest.h>

#include "app/ManagerKeys.h"

TEST(ManagerKeys, OnlyCtrlAltWithHomeOrThePageKeysAreTheProgramsOwn) {
    constexpr unsigned kTab = 0x09, kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25,
                       kDelete = 0x2E, kEscape = 0x1B;
    const HeldModifiers ctrlAlt{true, true, false, false};
    const HeldModifiers ctrl{true, false, false, false};
    const HeldModifiers alt{false, true, false, false};
    const HeldModifiers ctrlAltShift{true, true, true, false};
    const HeldModifiers ctrlAltWin{true, true, false, true};
    const HeldModifiers none{};
    const struct {
        unsigned key;
        HeldModifiers held;
        std::optional<ManagerKey> expected;
    } cases[] = {
        {kHome, ctrlAlt, ManagerKey::Dashboard},
        {kPageUp, ctrlAlt, ManagerKey::PreviousTab},
        {kPageDown, ctrlAlt, ManagerKey::NextTab},
        // The remote machine's keys.
        {kTab, ctrl, std::nullopt},
        {kPageDown, ctrl, std::nullopt},
        {kPageUp, ctrl, std::nullopt},
        {kHome, ctrl, std::nullopt},
        {kHome, alt, std::nullopt},
        {kLeft, alt, std::nullopt},
        {kEscape, none, std::nullopt},
        {kDelete, ctrlAlt, std::nullopt},  // Ctrl+Alt+Del is the toolbar's to send
        {kEnd, ctrlAlt, std::nullopt},
        {kHome, ctrlAltShift, std::nullopt},
        {kPageDown, ctrlAltWin, std::nullopt},
        {kHome, none, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ManagerKeyOf(c.key, c.held), c.expected)
            << "key " << c.key << " ctrl " << c.held.control << " alt " << c.held.alt << " shift " << c.held.shift;
    }
    EXPECT_EQ(std::u16string(ManagerKeyText(ManagerKey::NextTab)), u"Ctrl+Alt+PageDown");
}
