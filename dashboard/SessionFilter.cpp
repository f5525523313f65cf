/*
 * Folds names, addresses and the typed query in the same way, so that matching is a plain
 * substring search. FilterSessions prepares the query once and expects sessions already folded by
 * MakeSearchable.
 */
#include "dashboard/SessionFilter.h"

#include "storage/CaseFold.h"
#include "storage/IniDocument.h"

std::u16string FoldForSearch(std::u16string_view text) { return FoldedKey(text); }

SearchableSession MakeSearchable(std::u16string_view name, std::u16string_view host) {
    return SearchableSession{FoldForSearch(name), FoldForSearch(host)};
}

std::u16string SearchQuery(std::u16string_view typed) { return FoldForSearch(TrimIniBlanks(typed)); }

bool MatchesSearch(const SearchableSession& session, std::u16string_view foldedQuery) {
    if (foldedQuery.empty()) return true;
    // The two texts are searched separately, so a query cannot match across the end of the name
    // and the start of the address.
    return session.foldedName.find(foldedQuery) != std::u16string::npos ||
           session.foldedHost.find(foldedQuery) != std::u16string::npos;
}

std::vector<std::size_t> FilterSessions(const std::vector<SearchableSession>& sessions, std::u16string_view typed) {
    const std::u16string query = SearchQuery(typed);
    std::vector<std::size_t> matches;
    matches.reserve(sessions.size());
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (MatchesSearch(sessions[i], query)) matches.push_back(i);
    }
    return matches;
}
