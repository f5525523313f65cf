// Opening sessions: one at once from its card, or many without waiting for
// each viewer's window.

#include <algorithm>
#include <chrono>
#include <string>

#include "app/uMainForm.h"
#include "common/WinString.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "storage/ConfigFile.h"
#include "storage/Settingsmanager.h"
#include "ui/Application.h"
#include "viewer/PendingViewers.h"
#include "viewer/Tabsheetlist.h"

namespace {

// More sessions than this are opened only after the user said yes.
constexpr std::size_t kOpenWithoutAsking = 10;

}  // namespace

void TMainForm::AfterLaunch(ViewerLaunch launch, const std::u16string& name) {
    if (launch.sheet) tabSheets_.push_back(std::move(launch.sheet));
    if (launch.outcome == LaunchOutcome::NotStarted) {
        ShowViewerNotice(u"The viewer for " + name + u" could not be started: " + WindowsErrorText(launch.startError) +
                         u".");
        return;
    }
    if (launch.outcome != LaunchOutcome::Opened) return;  // the tab hid itself; the next click starts anew
    TabSheet& sheet = *tabSheets_.back();
    sheet.onClosed = [this, name] { SessionClosed(name); };
    if (TfrmCard* card = CardList::Instance().Find(name)) card->SetSessionOpen(true);
    if (!viewerNotice_.empty() && Dashboard().Notice() == viewerNotice_) Dashboard().SetNotice(u"");
    sheet.FocusViewer();
    InstallKeyHook();
}

std::size_t TMainForm::StartingSessions() const { return pendingViewers_ ? pendingViewers_->Count() : 0; }

void TMainForm::OpenSessions(const std::vector<std::u16string>& names) {
    std::vector<std::u16string> toOpen;
    for (const std::u16string& name : names) {
        if (TabSheetList::Instance().Contains(name) || (pendingViewers_ && pendingViewers_->Contains(name))) continue;
        if (std::find(toOpen.begin(), toOpen.end(), name) == toOpen.end()) toOpen.push_back(name);
    }
    if (toOpen.size() > kOpenWithoutAsking &&
        !AskYesNo(Hwnd(), u"Open " + ToU16(std::to_wstring(toOpen.size())) + u" sessions?")) {
        return;
    }
    for (const std::u16string& name : toOpen) StartSessionLater(name);
}

void TMainForm::StartSessionLater(const std::u16string& name) {
    SettingsManager store;
    if (!store.LoadSession(name, MasterPassword)) return;
    StartedViewer started = StartSessionViewer(store.Settings(), name);
    if (!started.process.handle) {
        AfterLaunch(ViewerLaunch{LaunchOutcome::NotStarted, nullptr, started.startError}, name);
        return;
    }
    if (!pendingViewers_) {
        pendingViewers_ = std::make_unique<PendingViewers>(viewerSearch_);
        pendingViewers_->onShown = [this](StartedViewer shown) {
            const std::u16string session = shown.sessionName;
            // The window is there: the tab's own search finds it at its first look.
            AfterLaunch(EmbedStartedViewer(std::move(shown), *pageControl_, ViewerSearch{1, std::chrono::milliseconds(0)}),
                        session);
        };
        pendingViewers_->onGaveUp = [this](StartedViewer late) {
            ShowViewerNotice(u"The viewer for " + late.sessionName + u" did not show its window.");
        };
    }
    pendingViewers_->Add(std::move(started));
}
