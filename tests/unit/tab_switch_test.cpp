#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/TabSwitch.h"
#include "common/Utf.h"

namespace {

const TabPage kDashboard{true, {}};
TabPage Tab(std::u16string name) { return {false, std::move(name)}; }

std::string Printable(const std::optional<std::u16string>& name) { return name ? Utf16ToUtf8(*name) : "(none)"; }

// The main window as far as switching goes: which sessions are open, which
// cards show their viewer, and the active page. Every switch runs the two
// calls and carries out the plan the way the handlers do.
struct MainWindowModel {
    TabSwitchState state;
    TabPage active = kDashboard;
    std::set<std::u16string> open;
    std::vector<std::u16string> previews;

    TabSwitchPlan SwitchTo(const TabPage& page) {
        OnLeaving(state, active);
        const bool leftOpen = state.leftSession && open.count(*state.leftSession) != 0;
        TabSwitchPlan plan = OnEntering(state, page, previews, leftOpen);
        active = page;
        for (const auto& name : plan.takeBackFromPreview) std::erase(previews, name);
        if (plan.showPreviewOf) previews.push_back(*plan.showPreviewOf);
        return plan;
    }
    // A click on a card: the program activates the new session's tab.
    TabSwitchPlan Open(const std::u16string& name) {
        open.insert(name);
        return SwitchTo(Tab(name));
    }
    // Close of the active tab; the program moves to a neighbour.
    TabSwitchPlan CloseActiveMovingTo(const TabPage& neighbour) {
        open.erase(active.sessionName);
        return SwitchTo(neighbour);
    }
    bool InPreview(const std::u16string& name) const {
        return std::find(previews.begin(), previews.end(), name) != previews.end();
    }
};

TabSwitchPlan Preview(std::u16string name) { return {std::move(name), {}}; }
TabSwitchPlan TakeBack(std::u16string name) { return {std::nullopt, {std::move(name)}}; }

}  // namespace

void PrintTo(const TabPage& page, std::ostream* out) {
    *out << (page.isDashboard ? "dashboard" : "tab " + Utf16ToUtf8(page.sessionName));
}

void PrintTo(const TabSwitchPlan& plan, std::ostream* out) {
    *out << "preview " << Printable(plan.showPreviewOf) << ", take back";
    for (const auto& name : plan.takeBackFromPreview) *out << " " << Utf16ToUtf8(name);
}

TEST(TabSwitch, ReadsCaptions) {
    const struct {
        std::u16string caption;
        TabPage page;
    } cases[] = {
        {u"Sessions    ", kDashboard},
        {u"Sessions", Tab(u"Sessions")},             // exact comparison only
        {u"Sessions     ", Tab(u"Sessions")},
        {u"sessions    ", Tab(u"sessions")},
        {u"Office   ", Tab(u"Office")},
        {u"My Session   ", Tab(u"My Session")},      // inner blanks stay
        {u"  lead   ", Tab(u"  lead")},
        {u"tabs\t\r\n\x01 ", Tab(u"tabs")},          // every code 32 or below
        {u"keep\u00A0", Tab(u"keep\u00A0")},         // a no-break space is above 32
        {u"   ", Tab(u"")},
        {u"", Tab(u"")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageOfCaption(c.caption), c.page) << Utf16ToUtf8(c.caption);
        EXPECT_EQ(IsDashboardCaption(c.caption), c.page.isDashboard) << Utf16ToUtf8(c.caption);
        if (!c.page.isDashboard) EXPECT_EQ(SessionNameOfCaption(c.caption), c.page.sessionName);
    }
    for (const std::u16string name : {u"Office", u"My Session", u"Sessions", u"\u65E5\u672C"}) {
        EXPECT_EQ(SessionTabCaption(name), name + u"   ");
        EXPECT_EQ(PageOfCaption(SessionTabCaption(name)), Tab(name));
    }
}

TEST(TabSwitch, LeavingRecordsWhatWasLeft) {
    const struct {
        const char* what;
        TabSwitchState before;
        TabPage left;
        TabSwitchState after;
    } cases[] = {
        {"session tab from the start", {}, Tab(u"S"), {u"S", false}},
        {"session tab after the dashboard", {u"A", true}, Tab(u"S"), {u"S", false}},
        {"session tab after another", {u"A", false}, Tab(u"S"), {u"S", false}},
        {"dashboard from the start", {}, kDashboard, {std::nullopt, true}},
        {"dashboard keeps the session last left", {u"S", false}, kDashboard, {u"S", true}},
    };
    for (const auto& c : cases) {
        TabSwitchState state = c.before;
        OnLeaving(state, c.left);
        EXPECT_EQ(state, c.after) << c.what;
    }
}

TEST(TabSwitch, EnteringPlansWhatMoves) {
    const std::vector<std::u16string> none;
    const struct {
        const char* what;
        TabSwitchState state;
        TabPage entered;
        std::vector<std::u16string> previews;
        bool leftOpen;
        TabSwitchPlan plan;
    } cases[] = {
        {"dashboard after open S: S's card shows S", {u"S", false}, kDashboard, none, true, Preview(u"S")},
        {"others stay in preview", {u"S", false}, kDashboard, {u"A"}, true, Preview(u"S")},
        {"dashboard after closed S", {u"S", false}, kDashboard, none, false, {}},
        {"dashboard with nothing left", {}, kDashboard, none, false, {}},
        {"S already in preview", {u"S", false}, kDashboard, {u"S"}, true, {}},
        {"last left the dashboard itself", {u"S", true}, kDashboard, none, true, {}},
        {"T after the dashboard, T in preview", {u"T", true}, Tab(u"T"), {u"T"}, true, TakeBack(u"T")},
        {"T after the dashboard, T not in preview", {u"S", true}, Tab(u"T"), none, true, {}},
        {"T after the dashboard, only A in preview", {u"A", true}, Tab(u"T"), {u"A"}, true, {}},
        {"T after tab S", {u"S", false}, Tab(u"T"), {u"A"}, true, {}},
        {"T after tab S, T in preview", {u"S", false}, Tab(u"T"), {u"A", u"T"}, true, TakeBack(u"T")},
        {"T after a closed tab, T in preview", {u"S", false}, Tab(u"T"), {u"T"}, false, TakeBack(u"T")},
        {"names compare exactly", {u"S", true}, Tab(u"t"), {u"T", u"t "}, true, {}},
    };
    for (const auto& c : cases) {
        const TabSwitchPlan plan = OnEntering(c.state, c.entered, c.previews, c.leftOpen);
        EXPECT_EQ(Printable(plan.showPreviewOf), Printable(c.plan.showPreviewOf)) << c.what;
        EXPECT_EQ(plan.takeBackFromPreview, c.plan.takeBackFromPreview) << c.what;
    }
}

TEST(TabSwitch, EveryRouteIntoATabTakesItsViewerBack) {
    MainWindowModel w;
    EXPECT_EQ(w.Open(u"A"), TabSwitchPlan{});            // a new session: nothing to take back
    EXPECT_EQ(w.SwitchTo(kDashboard), Preview(u"A"));    // A -> dashboard
    EXPECT_EQ(w.SwitchTo(Tab(u"A")), TakeBack(u"A"));    // dashboard -> A
    EXPECT_TRUE(w.previews.empty());

    EXPECT_EQ(w.SwitchTo(kDashboard), Preview(u"A"));
    EXPECT_EQ(w.Open(u"B"), TabSwitchPlan{});            // the program activates B; A stays in its card
    EXPECT_EQ(w.previews, std::vector<std::u16string>{u"A"});
    EXPECT_EQ(w.SwitchTo(Tab(u"A")), TakeBack(u"A"));    // B -> A directly: A's tab is not left empty
    EXPECT_TRUE(w.previews.empty());

    EXPECT_EQ(w.SwitchTo(Tab(u"B")), TabSwitchPlan{});   // tab to tab: nothing moves
    EXPECT_EQ(w.SwitchTo(kDashboard), Preview(u"B"));    // only the tab just left
    EXPECT_EQ(w.SwitchTo(Tab(u"A")), TabSwitchPlan{});   // dashboard -> A while B is in preview
    EXPECT_EQ(w.previews, std::vector<std::u16string>{u"B"});
    EXPECT_EQ(w.SwitchTo(Tab(u"B")), TakeBack(u"B"));

    EXPECT_EQ(w.CloseActiveMovingTo(kDashboard), TabSwitchPlan{});  // a closed viewer goes into no card
    EXPECT_TRUE(w.previews.empty());
}

TEST(TabSwitch, NoWalkEverShowsATabWhoseViewerIsInItsCard) {
    // Every walk of six steps over the dashboard, three tabs, opening and
    // closing: whatever the route, the active tab's viewer is in the tab,
    // and the dashboard shows the tab just left whenever it is still open.
    const std::u16string names[] = {u"A", u"B", u"C"};
    constexpr int kMoves = 8;  // dashboard, 3 tabs, open 3, close the active tab
    constexpr int kSteps = 6;
    int walks = 1;
    for (int i = 0; i < kSteps; ++i) walks *= kMoves;
    for (int walk = 0; walk < walks; ++walk) {
        MainWindowModel w;
        int code = walk;
        for (int step = 0; step < kSteps; ++step, code /= kMoves) {
            const int move = code % kMoves;
            const TabPage before = w.active;
            if (move == 0) {
                if (w.active.isDashboard) continue;
                w.SwitchTo(kDashboard);
                if (w.open.count(before.sessionName) != 0) {
                    EXPECT_TRUE(w.InPreview(before.sessionName)) << "walk " << walk;
                }
            } else if (move <= 3) {
                const std::u16string& name = names[move - 1];
                if (w.open.count(name) == 0 || w.active == Tab(name)) continue;
                w.SwitchTo(Tab(name));
            } else if (move <= 6) {
                const std::u16string& name = names[move - 4];
                if (!w.active.isDashboard || w.open.count(name) != 0) continue;  // cards are on the dashboard
                w.Open(name);
            } else {
                if (w.active.isDashboard) continue;
                w.CloseActiveMovingTo(kDashboard);
            }
            if (!w.active.isDashboard) {
                EXPECT_FALSE(w.InPreview(w.active.sessionName)) << "walk " << walk << " step " << step;
            }
            for (const auto& name : w.previews) {
                EXPECT_TRUE(w.open.count(name) != 0) << "walk " << walk << ": a closed viewer in a card";
                EXPECT_EQ(std::count(w.previews.begin(), w.previews.end(), name), 1) << "walk " << walk;
            }
        }
        if (HasFailure()) return;  // one failing walk tells enough
    }
}
