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
    if (TfrmCard* card = CardList::Instance().Find(name)) {
        card->SetSessionOpen(true);
        // The viewer's window came up for its server: the alive check takes
        // that for the server's greeting (through a repeater it met the
        // repeater, not the server).
        if (!card->CardSettings.useRepeater) CardList::NoteViewerConnected(card->GetHostText());
    }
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
    if (handedOver) ComeToTheFront();
    const LaunchRequest request = ParseLaunchArguments({text});
    switch (request.kind) {
        case LaunchKind::Refused:
            SayAboutOutsideRequest(request.refusal);
            return;
        case LaunchKind::OpenSession: {
            // The name in any letter case, as the file spells it.
            const std::optional<std::u16string> stored = SettingsManager().StoredSessionName(request.text);
            if (!stored) {
                SayAboutOutsideRequest(u"There is no session named \"" + request.text + u"\".");
                return;
            }
            OpenStoredSession(*stored);
            return;
        }
        case LaunchKind::OpenLink:
            OpenLink(request.link);
            return;
        case LaunchKind::Import:
        case LaunchKind::Nothing:
            return;
    }
}

void TMainForm::TakeHandOver(const HandOver& handOver) {
    if (handOver.kind == HandOverKind::Import) {
        ComeToTheFront();
        ImportFiles({ToWide(handOver.text)});
        return;
    }
    OpenFromOutside(handOver.text, true);
}

void TMainForm::ComeToTheFront() {
    // The user asked for it from outside.
    if (::IsIconic(Hwnd())) ::ShowWindow(Hwnd(), SW_RESTORE);
    ::SetForegroundWindow(Hwnd());
}

void TMainForm::SayAboutOutsideRequest(const std::u16string& text) {
    ShowViewerNotice(text);
    // On a session's tab or the wall the dashboard's notice is out of sight.
    if (pageControl_->ActivePage() != dashboardPageIndex_) ShowMessage(Hwnd(), text);
}

bool TMainForm::ShowOpenTab(const std::u16string& name) {
    TabSheet* open = TabSheetList::Instance().Get(name);
    if (!open) return false;
    if (open->PageIndex() >= 0) pageControl_->SetActivePage(open->PageIndex());
    return true;
}

void TMainForm::OpenStoredSession(const std::u16string& name) {
    if (!ShowOpenTab(name)) OpenSessions({name});
}

std::optional<std::u16string> TMainForm::StoredSessionOfLink(const VncLink& link) const {
    for (const auto& entry : CardList::Instance().Entries().SnapshotInKeyOrder()) {
        const TfrmCard* card = entry.value.card;
        // A session behind a repeater is not the server at the repeater's address.
        if (!card || card->CardSettings.useRepeater) continue;
        if (LinkNamesServer(link, entry.value.hostText)) return entry.name;
    }
    return std::nullopt;
}

void TMainForm::OpenLink(const VncLink& link) {
    // A stored session's server: the user's own settings, as from its card.
    if (const std::optional<std::u16string> stored = StoredSessionOfLink(link)) {
        if (link.ignoredParts) noticeOnOpen_[*stored] = std::u16string(kLinkPartsIgnored);
        OpenStoredSession(*stored);
        return;
    }
    // Any other server only when the user says so, and without the clipboard
    // unless the user shares it: a server may fill the local clipboard, and
    // read what the user copies.
    SessionSettings settings;
    settings.host = link.Server();
    const std::u16string name = u"vnc://" + settings.host;
    if (ShowOpenTab(name) || (pendingViewers_ && pendingViewers_->Contains(name))) return;
    const std::optional<bool> shareClipboard =
        AskOkCancelWithCheck(Hwnd(), OpenLinkQuestion(link), std::u16string(kShareClipboardWithLink));
    if (!shareClipboard) return;
    settings.disableClipboard = !*shareClipboard;
    // What the link says besides the server never reaches the viewer.
    if (link.ignoredParts) noticeOnOpen_[name] = std::u16string(kLinkPartsIgnored);
    OpenUnstoredSession(name, settings);
}

void TMainForm::OpenUnstoredSession(const std::u16string& name, const SessionSettings& settings) {
    if (ShowOpenTab(name) || (pendingViewers_ && pendingViewers_->Contains(name))) return;
    unstoredSessions_[name] = settings;
    StartLater(name, settings);
}

void TMainForm::SaveUnstoredSession(const std::u16string& name) {
    const auto unstored = unstoredSessions_.find(name);
    if (unstored == unstoredSessions_.end()) return;
    RefuseWhileLocked();
    SessionSettings copy = unstored->second;
    // The server, port included, is the first suggestion; the user may change it.
    SettingsManager store;
    const std::u16string server = SuggestedSessionName(ParseVncLink(name).link);
    copy.name = store.StoredSessionName(server) ? CopyName(server, [&](std::u16string_view candidate) {
        return store.StoredSessionName(candidate).has_value();
    })
                                                : server;
    TAddCard editor(Hwnd(), MasterPassword);
    editor.LoadCopy(copy);
    if (editor.ShowModal() != ModalResult::Ok) return;
    const std::u16string saved = editor.SavedSessionName();
    ShowSavedSession(saved);
    // From now on it is the stored session: its tab runs with what was saved
    // (the password the user gave, the clipboard as chosen), as any later
    // open does.
    unstoredSessions_.erase(name);
    if (TabSheet* sheet = TabSheetList::Instance().Get(name)) sheet->Close();
    OpenStoredSession(saved);
}
