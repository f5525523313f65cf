/*
 * Decides from tab captions and a small record of the last page left which viewer should move at a
 * switch. OnLeaving is the only writer of that record; OnEntering reads it and returns a plan,
 * moving nothing itself.
 */
#include "app/TabSwitch.h"

#include <algorithm>

bool IsDashboardCaption(std::u16string_view caption) { return caption == kDashboardCaption; }

std::u16string SessionTabCaption(std::u16string_view sessionName) {
    return std::u16string(sessionName) + u"   ";
}

std::u16string SessionNameOfCaption(std::u16string_view caption) {
    std::size_t end = caption.size();
    while (end > 0 && caption[end - 1] <= u' ') --end;
    return std::u16string(caption.substr(0, end));
}

TabPage PageOfCaption(std::u16string_view caption) {
    // Tested on the untrimmed caption: a session named "Sessions" has three trailing blanks, the
    // dashboard four, so they stay distinct.
    if (IsDashboardCaption(caption)) return {true, {}};
    return {false, SessionNameOfCaption(caption)};
}

void OnLeaving(TabSwitchState& state, const TabPage& left) {
    if (left.isDashboard) {
        state.leftDashboard = true;
        return;
    }
    state.leftSession = left.sessionName;
    state.leftDashboard = false;
}

TabSwitchPlan OnEntering(const TabSwitchState& state, const TabPage& entered,
                         const std::vector<std::u16string>& sessionsInPreview, bool leftSessionIsOpen) {
    const auto inPreview = [&](const std::u16string& name) {
        return std::find(sessionsInPreview.begin(), sessionsInPreview.end(), name) != sessionsInPreview.end();
    };
    TabSwitchPlan plan;
    if (entered.isDashboard) {
        // The test of leftSession must precede its dereference, as it is empty until a session tab
        // has been left.
        if (!state.leftDashboard && state.leftSession && leftSessionIsOpen && !inPreview(*state.leftSession)) {
            plan.showPreviewOf = state.leftSession;
        }
    } else if (inPreview(entered.sessionName)) {
        plan.takeBackFromPreview.push_back(entered.sessionName);
    }
    return plan;
}
