#include "dashboard/uFrmCard.h"

#include <windowsx.h>

#include "dashboard/Cardlist.h"
#include "common/WinString.h"
#include "dashboard/uAddCard.h"
#include "storage/Settingsmanager.h"
#include "ui/WindowBase.h"
#include "viewer/EmbeddedWindow.h"
#include "viewer/WineFrameMirror.h"

// A window over a previewed viewer that draws nothing and takes its mouse
// input for the dashboard: buttons and the wheel go on to the dashboard's
// surface at the same screen point, the context menu goes up by itself.
class PreviewCover : public WindowBase {
public:
    PreviewCover(HWND parent, HWND surface) : surface_(surface) {
        CreateParams params;
        params.className = L"ZeltoVNCManagerPreviewCover";
        params.style = WS_CHILD | WS_VISIBLE;
        // Transparent: the viewer beneath is not clipped by it and goes on
        // painting (the cover only takes the mouse).
        params.exStyle = WS_EX_TRANSPARENT;
        params.parent = parent;
        params.bounds = RECT{0, 0, 10, 10};
        CreateWindowFor(params);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: {
                // Nothing of ours shows here: the viewer (or, under Wine, its
                // frame drawn by the panel) is the picture.
                PAINTSTRUCT paint;
                ::BeginPaint(Hwnd(), &paint);
                ::EndPaint(Hwnd(), &paint);
                return 0;
            }
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_LBUTTONDBLCLK: {
                POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ::MapWindowPoints(Hwnd(), surface_, &at, 1);
                return ::SendMessageW(surface_, message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message, wParam,
                                      MAKELPARAM(at.x, at.y));
            }
            case WM_MOUSEWHEEL:
            case WM_MOUSEHWHEEL:
                return ::SendMessageW(surface_, message, wParam, lParam);  // screen coordinates
            case WM_SETCURSOR:
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            default:
                return DefaultProcedure(message, wParam, lParam);
        }
    }

private:
    HWND surface_;
};

// The card's preview panel: the session's viewer runs on inside it while
// the dashboard shows. The viewer is a picture here: a cover of ours lies
// over it, so that no click reaches the remote machine; what the cover gets
// goes to the dashboard as a click on the card.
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
        cover_ = std::make_unique<PreviewCover>(Hwnd(), parent);  // the dashboard's surface
    }

    // After the viewer came in (it is put on top of its new siblings): the
    // cover goes over it again.
    void RaiseCover() {
        RECT client{};
        ::GetClientRect(Hwnd(), &client);
        PlaceOwnWindow(cover_->Hwnd(), HWND_TOP, 0, 0, client.right, client.bottom, SWP_SHOWWINDOW);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (frames_.HandleMessage(Hwnd(), message, wParam, lParam)) return 0;
        switch (message) {
            case WM_ERASEBKGND: {
                RECT client{};
                ::GetClientRect(Hwnd(), &client);
                ::FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
                return 1;
            }
            case WM_SIZE:
                if (cover_) RaiseCover();
                return 0;
            default:
                return DefaultProcedure(message, wParam, lParam);
        }
    }

private:
    WineFrameMirror frames_;  // the viewer's picture, under Wine
    std::unique_ptr<PreviewCover> cover_;
};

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

void TfrmCard::ShowAliveAnswer(AliveAnswer answer) {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    wchar_t clock[16] = L"";
    ::GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, clock, 16);
    NoteAliveAnswer(alive_, answer, std::chrono::steady_clock::now(), ToU16(clock));
    SetOnline(!alive_.silent);  // a greeting kept without asking again stays online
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
    if (!passwordLoaded) {
        // The card holds only what it shows; the editor shows the whole
        // session. When it no longer loads (another copy changed the master
        // password) the save is refused, and the next click tries again.
        SettingsManager store;
        if (store.StoredSessionName(name_) && store.LoadSession(name_, masterPassword)) {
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
