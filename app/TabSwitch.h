#pragma once

// What a switch between the main window's pages does with embedded viewers,
// as plain values: the handlers read the page control, call these and carry
// out the plan; they hold no rule of their own. Portable, table-tested.
//
// The rule: going from a session tab to the dashboard moves that session's
// viewer into its card, where it runs on as a live preview. Entering a
// session tab - from the dashboard, from another tab, or because the program
// activates it (a session just opened, a neighbour of a closed tab) - takes
// that session's viewer back from its card if it is there, and the card
// leaves its preview. So a viewer is always where the user can find it, and
// no tab is shown empty while its viewer lives. Other cards in preview stay
// as they are until their own tab is entered.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The dashboard page's caption: the word and four blanks.
inline constexpr std::u16string_view kDashboardCaption = u"Sessions    ";

// A page is the dashboard when its caption is exactly kDashboardCaption.
bool IsDashboardCaption(std::u16string_view caption);

// A session tab's caption is the session name followed by three blanks.
std::u16string SessionTabCaption(std::u16string_view sessionName);

// The session name of a tab: its caption without trailing characters of
// code 32 or less. (A name that itself ends in such characters therefore
// does not come back whole.)
std::u16string SessionNameOfCaption(std::u16string_view caption);

// A page of the page control, as the switch logic sees it.
struct TabPage {
    bool isDashboard = false;
    std::u16string sessionName;  // empty for the dashboard
    bool operator==(const TabPage&) const = default;
};

// The page a caption belongs to: the dashboard, or the session it names.
TabPage PageOfCaption(std::u16string_view caption);

// What the last switch left behind. Empty when the main window is created.
// Names instead of window handles or card pointers: the handlers look the
// session's viewer and card up again when they act, so nothing dangles
// after a close.
struct TabSwitchState {
    std::optional<std::u16string> leftSession;  // the session tab last left
    bool leftDashboard = false;                 // the page last left was the dashboard
    bool operator==(const TabSwitchState&) const = default;
};

// What the handler does after a switch, in this order:
// 1. for each name in takeBackFromPreview: the session's open viewer (if
//    any) goes back into its tab's host panel and is fitted, then its card
//    (if any) leaves its preview - the viewer first, so the card's preview
//    host is never destroyed with the viewer still inside;
// 2. showPreviewOf: the session's card shows the session's viewer as its
//    preview (skip it when the session has no card).
struct TabSwitchPlan {
    std::optional<std::u16string> showPreviewOf;
    std::vector<std::u16string> takeBackFromPreview;
    bool operator==(const TabSwitchPlan&) const = default;
};

// Call before every switch, the user's and the program's, with the page
// being left (still the active one). Leaving a session tab records its name
// and clears leftDashboard; leaving the dashboard sets leftDashboard and
// keeps the name.
void OnLeaving(TabSwitchState& state, const TabPage& left);

// Call after every switch, with the page entered (now the active one).
// sessionsInPreview: the sessions whose card shows their viewer right now.
// leftSessionIsOpen: whether state.leftSession names a session whose viewer
// is still open (registered); a tab closed while it was active is not.
//
// Entering the dashboard right after a session tab S previews S when S is
// open and not in preview already. Entering session tab T takes T back when
// it is in preview. Nothing else moves.
TabSwitchPlan OnEntering(const TabSwitchState& state, const TabPage& entered,
                         const std::vector<std::u16string>& sessionsInPreview, bool leftSessionIsOpen);
