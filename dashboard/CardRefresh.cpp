/*
 * Compares the cards on screen with the sessions in the file and lists what to remove, add or
 * change, without touching any card. PlanCardRefresh matches by exact name and leaves it to
 * SameCardValues whether a matched card needs redrawing.
 */
#include "dashboard/CardRefresh.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "storage/SessionMerge.h"

bool SameCardValues(const SessionSettings& a, const SessionSettings& b) {
    for (std::u16string_view key : ChangedKeys(a, b)) {
        // A differing repeater text counts as soon as one of the two records uses it.
        if (key == u"repeater" && !a.useRepeater && !b.useRepeater) continue;
        if (std::find(std::begin(kCardKeys), std::end(kCardKeys), key) != std::end(kCardKeys)) return false;
    }
    return true;
}

CardRefreshPlan PlanCardRefresh(const std::vector<NamedCard>& shown, const std::vector<NamedCard>& inFile) {
    CardRefreshPlan plan;
    std::unordered_map<std::u16string, const SessionSettings*> shownByName;
    // The map points into shown, which must stay unchanged while the plan is made.
    for (const NamedCard& card : shown) shownByName.emplace(card.name, &card.values);
    std::unordered_set<std::u16string> stored;
    for (std::size_t i = 0; i < inFile.size(); ++i) {
        const NamedCard& session = inFile[i];
        stored.insert(session.name);
        const auto found = shownByName.find(session.name);
        if (found == shownByName.end()) {
            // The position counts all the file's sessions: with A and C shown and A, B, C in the
            // file, B gets 1.
            plan.added.push_back({session, i});
        } else if (!SameCardValues(*found->second, session.values)) {
            plan.changed.push_back(session);
        }
    }
    for (const NamedCard& card : shown) {
        if (!stored.count(card.name)) plan.removed.push_back(card.name);
    }
    return plan;
}
