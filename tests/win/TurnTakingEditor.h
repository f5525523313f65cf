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

    // Saves this copy's next edit (none at the first turn), then reads the
    // session again. Gives what went wrong: a save that was not made, or a
    // field of this copy's that no longer holds the value it saved last (the
    // other copy's save lost it). Empty when nothing did.
    std::u16string Turn();

    // The fields a copy edits, with the values they hold after its first
    // `saves` saves (the ones it has saved at all).
    static std::vector<std::pair<std::u16string SessionSettings::*, std::u16string>> LastValues(char16_t copy, int saves);

private:
    char16_t copy_;
    int saves_ = 0;
    std::optional<SessionSettings> started_;
};
