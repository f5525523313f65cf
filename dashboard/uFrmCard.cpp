#include "dashboard/uFrmCard.h"

#include "dashboard/Cardlist.h"
#include "common/WinString.h"
#include "dashboard/PreviewPanel.h"
#include "dashboard/uAddCard.h"
#include "storage/Settingsmanager.h"
#include "ui/Application.h"
#include "ui/WindowBase.h"
#include "viewer/EmbeddedWindow.h"

TfrmCard::TfrmCard(const CardHost& host, CardSurface& surface) : host_(host), surface_(surface) {}

TfrmCard::~TfrmCard() = default;

HWND TfrmCard::PreviewPanel() const { return previewPanel_ ? previewPanel_->Hwnd() : nullptr; }

void TfrmCard::SetSessionName(const std::u16string& name) {
    name_ = name;
    searchable_.reset();
    Invalidate();
}

void TfrmCard::LoadSettings(const SessionSettings& settings) {
    CardSettings = settings;
    CardSettingsChanged();
}

const SearchableSession& TfrmCard::Searchable() const {
    if (!searchable_) searchable_ = MakeSearchable(name_, HostLineOf(CardSettings));
    return *searchable_;
}

void TfrmCard::CardSettingsChanged() {
    searchable_.reset();
    // The poll thread probes the host text it finds in the card list.
    CardList::Instance().UpdateHostText(name_, this, CardSettings.host, CardSettings.checkVncPort);
    RefreshView();
}

void TfrmCard::RefreshView() {
    ::RefreshView(state_, CardSettings);
    Invalidate();
}

std::u16string TfrmCard::GetHostText() const { return CardSettings.host; }

void TfrmCard::SetOnline(bool online) {
    const CardState before = state_;
    ::SetOnline(state_, online);
    if (!(state_ == before)) Invalidate();
}

void TfrmCard::ShowAliveAnswer(AliveAnswer answer, std::optional<std::chrono::system_clock::time_point> greetedAt) {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    wchar_t clock[16] = L"";
    ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, clock, 16);
    const auto now = std::chrono::steady_clock::now();
    // A greeting kept from an earlier run is as old on the steady clock as
    // it is on the wall clock.
    const auto greetedSteady =
        greetedAt ? now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::system_clock::now() - *greetedAt)
                  : now;
    NoteAliveAnswer(alive_, answer, now, ToU16(clock), greetedSteady);
    const CardState before = state_;
    if (AliveUnknown(alive_)) {
        ::SetAliveUnknown(state_);  // neither light: the check was not let decide
    } else {
        ::SetOnline(state_, !alive_.silent);  // a greeting kept without asking again stays online
    }
    if (!(state_ == before)) Invalidate();
}

std::u16string TfrmCard::AliveHint() const { return ::AliveHint(alive_, std::chrono::steady_clock::now()); }

void TfrmCard::ShowPreview(EmbeddedWindow& viewer) {
    if (!previewPanel_) previewPanel_ = std::make_unique<CardPreviewPanel>(surface_.SurfaceWindow());
    ::ShowPreview(state_);
    surface_.MovePreviewPanels();
    RECT panel;
    ::GetClientRect(previewPanel_->Hwnd(), &panel);
    viewer.HandTo(previewPanel_->Hwnd(), Rect{0, 0, panel.right, panel.bottom});
    previewPanel_->RaiseCover();
    previewed_ = &viewer;
    Invalidate();
}

void TfrmCard::HidePreview() {
    // The viewer normally went back into its tab already; if it is still
    // here, it goes home now, so that the panel never takes it along.
    if (previewed_ && previewPanel_ && previewed_->IsInside(previewPanel_->Hwnd())) previewed_->ReturnHome();
    previewed_ = nullptr;
    previewPanel_.reset();
    ::HidePreview(state_, CardSettings);
    ::SetSessionOpen(state_, sessionOpen_);
    Invalidate();
}

void TfrmCard::RaiseCover() {
    if (previewPanel_) previewPanel_->RaiseCover();
}

void TfrmCard::SetSessionOpen(bool open) {
    sessionOpen_ = open;
    const CardState before = state_;
    ::SetSessionOpen(state_, open);
    if (!(state_ == before)) Invalidate();
}

void TfrmCard::Invalidate() { surface_.InvalidateCard(*this); }

void TfrmCard::DestroyLater() { surface_.DestroyCardLater(*this); }

void TfrmCard::RelativePanel2Click() {
    if (host_.LaunchViewer) host_.LaunchViewer(name_);
}

void TfrmCard::DuplicateClick() {
    if (host_.Duplicate) host_.Duplicate(name_);
}

void TfrmCard::imgSettingsClick() {
    // The password as it is now: it may have been set or changed since this
    // card was made.
    const std::u16string masterPassword = host_.MasterPassword ? host_.MasterPassword() : std::u16string();
    RefuseChangesWhileLocked(masterPassword);
    {
        // The editor starts from the whole session as the file holds it now
        // (the card holds only what it shows, and another copy of the
        // program may have saved it since). When it no longer loads (another
        // copy changed the master password) the save is refused, and the
        // next click tries again.
        SettingsManager store;
        if (!store.StoredSessionName(name_)) {
            ShowMessage(host_.DialogOwner ? host_.DialogOwner() : nullptr,
                        u"The session \"" + name_ + u"\" was removed in another window of the program.");
            return;
        }
        if (store.LoadSession(name_, masterPassword)) {
            CardSettings = store.Settings();
            passwordLoaded = true;
        }
    }
    TAddCard editor(host_.DialogOwner ? host_.DialogOwner() : nullptr, masterPassword);
    editor.LoadFrom(&CardSettings);
    editor.ShowModal();
    CardSettingsChanged();
}

void TfrmCard::imgRemoveClick() {
    const std::u16string name = name_;
    const std::u16string masterPassword = host_.MasterPassword ? host_.MasterPassword() : std::u16string();
    RefuseChangesWhileLocked(masterPassword);
    SettingsManager store;
    // A write error, or a master password another copy changed, leaves the
    // card where it is.
    std::optional<SettingsManager::RemovedSession> removed = store.RemoveSession(name, masterPassword);
    // The session's viewer may run on in this card: back into its tab.
    if (InPreview() && host_.ReturnPreview) host_.ReturnPreview(name);
    const int position = surface_.OrderOf(*this);
    surface_.HideCard(*this);
    CardList::Instance().Remove(name);  // this card is destroyed after the click
    if (removed && host_.Removed) host_.Removed(std::move(*removed), position);
}
