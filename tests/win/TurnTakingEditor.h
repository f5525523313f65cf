#pragma once

// The two copies of the alternating-edits runs ('A' and 'B') take turns at
// editing different fields of one session, "Shared", each starting from
// what it read at its previous turn: every save lays its edit over one the
// other copy saved since. Used by the test in one process (two stores) and
// by store_writer (two processes).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/SessionSettings.h"

inline constexpr std::u16string_view kSharedSession = u"Shared";

class TurnTakingEditor {
public:
    explicit TurnTakingEditor(char16_t copy) : copy_(copy) {}

    // Checks that the file still holds what this copy saved (the other
    // copy's save since may have lost it), saves this copy's next edit (none
    // at the first turn) and reads the session for the next. Gives what went
    // wrong: a lost value or a save that was not made; empty when nothing did.
    std::u16string Turn();

    // The fields a copy edits, with the values they hold after its first
    // `saves` saves (the ones it has saved at all).
    static std::vector<std::pair<std::u16string SessionSettings::*, std::u16string>> LastValues(char16_t copy, int saves);

private:
    char16_t copy_;
    int saves_ = 0;
    std::optional<SessionSettings> started_;
};
