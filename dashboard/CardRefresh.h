#pragma once

// Bringing the dashboard's cards up to date with a configuration file that
// another copy of the program changed. Portable: the plan is made from
// names and values; the main window carries it out.

#include <cstddef>
#include <string>
#include <vector>

#include "storage/SessionSettings.h"

// A session by name with what its card shows (LoadCard's values).
struct NamedCard {
    std::u16string name;
    SessionSettings values;
};

struct CardRefreshPlan {
    // Cards whose session is no longer in the file.
    std::vector<std::u16string> removed;
    // Sessions without a card, with their place among the file's sessions.
    struct Added {
        NamedCard card;
        std::size_t position = 0;
    };
    std::vector<Added> added;
    // Cards whose shown values differ from the file's.
    std::vector<NamedCard> changed;

    bool Empty() const { return removed.empty() && added.empty() && changed.empty(); }
};

// shown: the cards there are; inFile: the file's sessions in file order.
// Names match exactly, as the cards carry the file's spelling; a session
// renamed in the file is one removed and one added.
CardRefreshPlan PlanCardRefresh(const std::vector<NamedCard>& shown, const std::vector<NamedCard>& inFile);

// Whether two records show the same card: the same host, flags and cursor,
// and the same repeater when the session goes through one. The other texts
// (a card may hold the whole session) do not count.
bool SameCardValues(const SessionSettings& a, const SessionSettings& b);
