// Opening many sessions at once: the sessions a search leaves open together
// (Shift+Enter, "Open all shown"), each in its own tab as soon as its
// viewer's window shows, without a slow viewer holding up the others or the
// program. The contract viewer stands in for "vncviewer.exe".

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "ContractViewer.h"
#include "LoopbackOnlyProbe.h"
#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "app/uMainForm.h"
#include "common/WinString.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "storage/Settingsmanager.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "ui/PopupMenu.h"
#include "ui/StyleManager.h"
#include "viewer/Tabsheetlist.h"

using namespace std::chrono_literals;

namespace {

// Session names are this file's own ("Many ..."): viewer windows are found
// by class name, and other test programs start contract viewers too.
struct OpenManyTest : ::testing::Test {
    TempConfigFolder folder;
    GdiPlusSession gdiPlus;
    UiTestScope ui;
    LoopbackOnlyProbe loopbackOnly;
    std::optional<ContractViewerSetup> viewers;
    std::vector<std::u16string> questions;

    void SetUp() override {
        StyleManager::Instance().SetStyle(u"Windows10 Blue");
        SetQuestionAnswerForTesting(nullptr);
    }

    void TearDown() override {
        SetQuestionAnswerForTesting(nullptr);
        SetPopupMenuChooserForTesting(nullptr);
        if (!viewers) return;
        EndStartedViewers(*viewers);
    }

    // `count` sessions "Many 01".. on many.lan, and one "Other" the search leaves out.
    static void SaveSessions(int count, const std::u16string& slowOne = u"") {
        SettingsManager store;
        for (int i = 1; i <= count; ++i) {
            const std::u16string name = Name(i);
            store.Settings() = SessionSettings{};
            store.Settings().host = name == slowOne ? u"slow.lan" : u"many.lan";
            store.SaveSession(name, u"");
        }
        store.Settings() = SessionSettings{};
        store.Settings().host = u"other.lan";
        store.SaveSession(u"Other", u"");
    }

    static std::u16string Name(int i) {
        return u"Many " + std::u16string(i < 10 ? u"0" : u"") + ToU16(std::to_wstring(i));
    }

    void AnswerQuestions(bool yes) {
        SetQuestionAnswerForTesting([this, yes](const std::u16string& question) {
            questions.push_back(question);
            return yes;
        });
    }

    static std::size_t OpenCount(int count) {
        std::size_t open = 0;
        for (int i = 1; i <= count; ++i) open += TabSheetList::Instance().Contains(Name(i)) ? 1 : 0;
        return open;
    }

    // Whether the program's window answers a message sent from another thread
    // within `bound`: only while its thread runs its messages.
    static bool AnswersFromAnotherThread(HWND window, UINT bound) {
        std::atomic<bool> answered{false};
        std::atomic<bool> done{false};
        std::thread sender([&] {
            DWORD_PTR result = 0;
            answered = ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, bound, &result) != 0;
            done = true;
        });
        WaitUntil([&] { return done.load(); }, std::chrono::milliseconds(bound + 2000));
        sender.join();
        return answered;
    }
};

}  // namespace

TEST_F(OpenManyTest, TwelveShownSessionsOpenAfterTheQuestionAndASlowViewerHoldsUpNeitherTheOthersNorTheProgram) {
    ContractBehaviour behaviour;
    behaviour.serverDelay = ContractBehaviour::ServerDelay{"slow.lan", 25000};
    viewers.emplace(behaviour);
    SaveSessions(12, Name(7));
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{400, 100ms});  // 40 s for a window
    form.Show();
    AnswerQuestions(true);

    DashboardView& view = form.Dashboard();
    view.SetSearchText(u"many");
    ASSERT_EQ(view.ShownSessionNames().size(), 12u);
    ASSERT_TRUE(view.OpenAllShown());

    // Asked once, and every viewer started at once: nothing waited for a window.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], u"Open 12 sessions?");
    EXPECT_EQ(form.StartingSessions(), 12u);

    // The eleven quick ones come into their tabs while the slow one has not
    // even made its window, and the program answers meanwhile.
    ASSERT_TRUE(WaitUntil([] { return OpenCount(12) == 11; }, 20s)) << OpenCount(12) << " open";
    EXPECT_FALSE(TabSheetList::Instance().Contains(Name(7)));
    EXPECT_EQ(form.StartingSessions(), 1u);
    EXPECT_TRUE(viewers->Events("window").size() == 11u) << "the slow viewer's window is not there yet";
    EXPECT_TRUE(AnswersFromAnotherThread(form.Hwnd(), 500));

    // Then the slow one opens too, as a normal session tab.
    ASSERT_TRUE(WaitUntil([] { return OpenCount(12) == 12; }, 40s));
    EXPECT_EQ(form.StartingSessions(), 0u);
    EXPECT_EQ(viewers->Events("start").size(), 12u);  // "Other" was not shown, so not opened
    EXPECT_FALSE(TabSheetList::Instance().Contains(u"Other"));
    for (int i = 1; i <= 12; ++i) {
        TabSheet* sheet = TabSheetList::Instance().Get(Name(i));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(::GetAncestor(sheet->ViewerWindow(), GA_PARENT), sheet->Panel().Hwnd()) << i;
        EXPECT_TRUE(CardList::Instance().Find(Name(i))->SessionOpen()) << i;
    }

    // Again: every shown one is open already, so nothing starts and nothing is asked.
    ASSERT_TRUE(view.OpenAllShown());
    PumpMessagesFor(200);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(viewers->Events("start").size(), 12u);
    form.FormClose();
}

TEST_F(OpenManyTest, ANoToTheQuestionOpensNothingAndTenOrFewerOpenWithoutOne) {
    viewers.emplace();
    SaveSessions(11);
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{100, 100ms});
    form.Show();
    AnswerQuestions(false);
    DashboardView& view = form.Dashboard();

    view.SetSearchText(u"many");
    ASSERT_TRUE(view.OpenAllShown());
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(form.StartingSessions(), 0u);
    PumpMessagesFor(300);
    EXPECT_TRUE(viewers->Events("start").empty());

    // "Many 1" leaves two ("Many 10", "Many 11"), opened without a question.
    view.SetSearchText(u"many 1");
    ASSERT_EQ(view.ShownSessionNames(), (std::vector<std::u16string>{u"Many 10", u"Many 11"}));
    ASSERT_TRUE(view.OpenAllShown());
    EXPECT_EQ(questions.size(), 1u);
    ASSERT_TRUE(WaitUntil([] { return TabSheetList::Instance().Contains(u"Many 10") &&
                                      TabSheetList::Instance().Contains(u"Many 11"); },
                          10s));
    EXPECT_EQ(viewers->Events("start").size(), 2u);

    // Without a search nothing is opened all at once.
    view.SetSearchText(u"");
    EXPECT_FALSE(view.OpenAllShown());
    form.FormClose();
}

TEST_F(OpenManyTest, ShiftEnterAndTheCardMenuOpenAllShownWhileASearchIsActive) {
    viewers.emplace();
    SaveSessions(3);
    {
    TMainForm form;
    form.SetViewerSearchForTesting(ViewerSearch{100, 100ms});
    form.Show();
    DashboardView& view = form.Dashboard();

    // The card menu offers it only while a search is active.
    std::vector<std::u16string> captions;
    SetPopupMenuChooserForTesting([&](const std::vector<MenuItem>& items) {
        captions.clear();
        for (const MenuItem& item : items) captions.push_back(item.caption);
        return std::vector<std::u16string>{};
    });
    view.ShowCardMenu(*CardList::Instance().Find(Name(1)), POINT{100, 100});
    EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Open all shown"), 0);
    view.SetSearchText(u"many 0");
    view.ShowCardMenu(*CardList::Instance().Find(Name(1)), POINT{100, 100});
    EXPECT_EQ(std::count(captions.begin(), captions.end(), u"Open all shown"), 1);

    SetPopupMenuChooserForTesting([](const std::vector<MenuItem>&) { return std::vector<std::u16string>{u"Open all shown"}; });
    view.ShowCardMenu(*CardList::Instance().Find(Name(2)), POINT{100, 100});
    ASSERT_TRUE(WaitUntil([] { return OpenCount(3) == 3; }, 10s));
    form.FormClose();
    }

    // Shift+Enter on the cards, the keyboard as the user holds it.
    TMainForm again;
    again.SetViewerSearchForTesting(ViewerSearch{100, 100ms});
    again.Show();
    again.Dashboard().SetSearchText(u"many 0");
    BYTE keys[256]{};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    ::SendMessageW(again.Dashboard().Hwnd(), WM_KEYDOWN, VK_RETURN, 0);
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(again.StartingSessions(), 3u);
    ASSERT_TRUE(WaitUntil([] { return OpenCount(3) == 3; }, 10s));
    again.FormClose();
}
