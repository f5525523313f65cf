// Opening sessions: one at once from its card, or many without waiting for
// each viewer's window.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "app/uMainForm.h"
#include "common/WinString.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "dashboard/SessionEditorFields.h"
#include "dashboard/uAddCard.h"
#include "storage/ConfigFile.h"
#include "storage/Settingsmanager.h"
#include "ui/Application.h"
#include "viewer/PendingViewers.h"
#include "viewer/Tabsheetlist.h"

namespace {

// More sessions than this are opened only after the user said yes.
constexpr std::size_t kOpenWithoutAsking = 10;

// The host of a link's server text ("host:port", "[address]:port").
std::u16string HostOfServer(const std::u16string& server) {
    if (!server.empty() && server.front() == u'[') return server.substr(1, server.find(u']') - 1);
    return server.substr(0, server.rfind(u':'));
}

}  // namespace

void TMainForm::AfterLaunch(ViewerLaunch launch, const std::u16string& name) {
    if (launch.sheet) tabSheets_.push_back(std::move(launch.sheet));
    if (launch.outcome == LaunchOutcome::NotStarted) {
        ShowViewerNotice(u"The viewer for " + name + u" could not be started: " + launch.startProblem);
        return;
    }
    if (launch.outcome != LaunchOutcome::Opened) return;  // the tab hid itself; the next click starts anew
    TabSheet& sheet = *tabSheets_.back();
    sheet.onClosed = [this, name] { SessionClosed(name); };
    if (TfrmCard* card = CardList::Instance().Find(name)) card->SetSessionOpen(true);
    if (!viewerNotice_.empty() && Dashboard().Notice() == viewerNotice_) Dashboard().SetNotice(u"");
    if (const auto notice = noticeOnOpen_.find(name); notice != noticeOnOpen_.end()) {
        ShowViewerNotice(notice->second);
        noticeOnOpen_.erase(notice);
    }
    UpdateWall();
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
    StartLater(name, store.Settings());
}

void TMainForm::StartLater(const std::u16string& name, const SessionSettings& settings) {
    StartedViewer started = StartSessionViewer(settings, name);
    if (!started.process.handle) {
        AfterLaunch(ViewerLaunch{LaunchOutcome::NotStarted, nullptr, started.startError, started.startProblem}, name);
        return;
    }
    if (!pendingViewers_) {
        pendingViewers_ = std::make_unique<PendingViewers>(viewerSearch_);
        pendingViewers_->onShown = [this](StartedViewer shown) {
            const std::u16string session = shown.sessionName;
            // The window is there: the tab's own search finds it at its first look.
            AfterLaunch(
                EmbedStartedViewer(std::move(shown), *pageControl_, ViewerSearch{1, std::chrono::milliseconds(0)}),
                session);
        };
        pendingViewers_->onGaveUp = [this](StartedViewer late) {
            ShowViewerNotice(u"The viewer for " + late.sessionName + u" did not show its window.");
        };
    }
    pendingViewers_->Add(std::move(started));
}

void TMainForm::OpenFromOutside(const std::u16string& text, bool handedOver) {
    if (handedOver) {
        // The user asked for it from outside: the program comes to the front.
        if (::IsIconic(Hwnd())) ::ShowWindow(Hwnd(), SW_RESTORE);
        ::SetForegroundWindow(Hwnd());
    }
    const LaunchRequest request = ParseLaunchArguments({text});
    switch (request.kind) {
        case LaunchKind::Refused:
            ShowViewerNotice(request.refusal);
            return;
        case LaunchKind::OpenSession: {
            // The name in any letter case, as the file spells it.
            const std::optional<std::u16string> stored = SettingsManager().StoredSessionName(request.text);
            if (!stored) {
                ShowViewerNotice(u"There is no session named \"" + request.text + u"\".");
                return;
            }
            if (TabSheet* open = TabSheetList::Instance().Get(*stored)) {
                if (open->PageIndex() >= 0) pageControl_->SetActivePage(open->PageIndex());
                return;
            }
            OpenSessions({*stored});
            return;
        }
        case LaunchKind::OpenLink: {
            // What the link says besides the server never reaches the viewer.
            SessionSettings settings;
            settings.host = request.link.Server();
            const std::u16string name = u"vnc://" + settings.host;
            if (request.link.ignoredParts) noticeOnOpen_[name] = std::u16string(kLinkPartsIgnored);
            OpenUnstoredSession(name, settings);
            return;
        }
        case LaunchKind::Import:
        case LaunchKind::Nothing:
            return;
    }
}

void TMainForm::OpenUnstoredSession(const std::u16string& name, const SessionSettings& settings) {
    if (TabSheet* open = TabSheetList::Instance().Get(name)) {
        if (open->PageIndex() >= 0) pageControl_->SetActivePage(open->PageIndex());
        return;
    }
    if (pendingViewers_ && pendingViewers_->Contains(name)) return;
    unstoredSessions_[name] = settings;
    StartLater(name, settings);
}

void TMainForm::SaveUnstoredSession(const std::u16string& name) {
    const auto unstored = unstoredSessions_.find(name);
    if (unstored == unstoredSessions_.end()) return;
    RefuseWhileLocked();
    SessionSettings copy = unstored->second;
    // The server's name is the first suggestion; the user may change it.
    SettingsManager store;
    const std::u16string host = HostOfServer(copy.host);
    copy.name = store.StoredSessionName(host) ? CopyName(host, [&](std::u16string_view candidate) {
        return store.StoredSessionName(candidate).has_value();
    })
                                              : host;
    TAddCard editor(Hwnd(), MasterPassword);
    editor.LoadCopy(copy);
    if (editor.ShowModal() != ModalResult::Ok) return;
    ShowSavedSession(editor.SavedSessionName());
}
