#include "dashboard/uFrmCard.h"

#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "dashboard/uAddCard.h"
#include "storage/Settingsmanager.h"
#include "ui/WindowBase.h"
#include "viewer/EmbeddedWindow.h"
#include "viewer/WineFrameMirror.h"

// The card's preview panel: the session's viewer runs on inside it while
// the dashboard shows.
class CardPreviewPanel : public WindowBase {
public:
    explicit CardPreviewPanel(HWND parent) {
        CreateParams params;
        params.className = L"ZeltoVNCManagerPreview";
        params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
        params.parent = parent;
        params.bounds = RECT{0, 0, 10, 10};
        // A host of a viewer window that may have another DPI awareness.
        MixedDpiHostingScope mixedDpi;
        CreateWindowFor(params);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (frames_.HandleMessage(Hwnd(), message, wParam, lParam)) return 0;
        if (message == WM_ERASEBKGND) {
            RECT client{};
            ::GetClientRect(Hwnd(), &client);
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
            return 1;
        }
        return DefaultProcedure(message, wParam, lParam);
    }

private:
    WineFrameMirror frames_;  // the viewer's picture, under Wine
};

TfrmCard::TfrmCard(const CardHost& host, DashboardView& surface) : host_(host), surface_(surface) {}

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
    CardList::Instance().UpdateHostText(name_, this, CardSettings.host);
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

void TfrmCard::ShowPreview(EmbeddedWindow& viewer) {
    if (!previewPanel_) previewPanel_ = std::make_unique<CardPreviewPanel>(surface_.Hwnd());
    ::ShowPreview(state_);
    surface_.MovePreviewPanels();
    RECT panel;
    ::GetClientRect(previewPanel_->Hwnd(), &panel);
    viewer.HandTo(previewPanel_->Hwnd(), Rect{0, 0, panel.right, panel.bottom});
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
    Invalidate();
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
    if (!passwordLoaded) {
        SettingsManager store;
        if (store.LoadSession(name_, masterPassword)) CardSettings.password = store.Settings().password;
        passwordLoaded = true;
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
