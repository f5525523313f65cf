#pragma once

// Finding sessions by typing: a card stays when its name or its address
// contains the typed text, in any letter case. Portable, and a plain pass
// over texts, so that it stays instant with ten thousand sessions.

#include <string>
#include <string_view>
#include <vector>

// The text in the form searches compare: letter case folded the way the
// configuration file matches names.
std::u16string FoldForSearch(std::u16string_view text);

struct SearchableSession {
    std::u16string foldedName;
    std::u16string foldedHost;  // the address the card shows
};

SearchableSession MakeSearchable(std::u16string_view name, std::u16string_view host);

// Whether a session matches; a query of blanks only matches everything.
// The query is folded already (FoldForSearch) and trimmed.
bool MatchesSearch(const SearchableSession& session, std::u16string_view foldedQuery);

// The query as typed, trimmed and folded.
std::u16string SearchQuery(std::u16string_view typed);

// Indices of the sessions that match, in their order.
std::vector<std::size_t> FilterSessions(const std::vector<SearchableSession>& sessions, std::u16string_view typed);
