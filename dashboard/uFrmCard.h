#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dashboard/CardLayout.h"
#include "reach/AliveStatus.h"
#include "dashboard/CardSurface.h"
#include "dashboard/SessionFilter.h"
#include "storage/SessionSettings.h"
#include "storage/Settingsmanager.h"
#include "ui/Handles.h"

class EmbeddedWindow;
class CardPreviewPanel;

// What a card needs from the window that shows it, handed in by that window:
// opening the session, the master password as it is now, and the window that
// owns the dialogs the card opens.
struct CardHost {
    std::function<void(const std::u16string& name)> LaunchViewer;
    // A new session made from a copy of this one's settings.
    std::function<void(const std::u16string& name)> Duplicate;
    // The session's viewer, shown in this card's preview, goes back into its
    // tab (before the card goes away).
    std::function<void(const std::u16string& name)> ReturnPreview;
    // The session was removed from the file and its card from the dashboard,
    // from `orderPosition` among the cards: the user may undo it.
    std::function<void(SettingsManager::RemovedSession removed, int orderPosition)> Removed;
    std::function<std::u16string()> MasterPassword;
    std::function<HWND()> DialogOwner;
};

// The card of one stored session on the dashboard: 292 x 186 at 96 DPI,
// painted and hit-tested by the dashboard's surface. A card costs no window
// handle; its preview panel becomes a real child window only while it shows
// a viewer.
class TfrmCard {
public:
    // The host outlives its cards.
    TfrmCard(const CardHost& host, CardSurface& surface);
    ~TfrmCard();
    TfrmCard(const TfrmCard&) = delete;
    TfrmCard& operator=(const TfrmCard&) = delete;

    SessionSettings CardSettings;  // the card's own copy of its session's settings
    bool InPreview() const { return state_.inPreview; }

    void SetSessionName(const std::u16string& name);
    std::u16string SessionName() const { return name_; }  // lblCustumName's caption
    void LoadSettings(const SessionSettings& settings);
    void RefreshView();
    std::u16string GetHostText() const;
    // The name and the address line folded for finding, kept until they change.
    const SearchableSession& Searchable() const;
    void SetOnline(bool online);
    // One alive check's result: the light, and what its tooltip says.
    // greetedAt: for GreetedBefore, when the greeting kept was answered.
    void ShowAliveAnswer(AliveAnswer answer, std::optional<std::chrono::system_clock::time_point> greetedAt = {});
    std::u16string AliveHint() const;
    // The session's viewer runs on inside the card's preview panel. The
    // viewer must be back in its tab before HidePreview: no preview panel is
    // destroyed with a viewer inside.
    void ShowPreview(EmbeddedWindow& viewer);
    void HidePreview();
    // The session's viewer runs in its tab (or in this card's preview): the
    // card says so, and a click enters the tab.
    void SetSessionOpen(bool open);
    // Puts the preview's cover back over the viewer (after the viewer was
    // moved in late, having hung).
    void RaiseCover();
    bool SessionOpen() const { return sessionOpen_; }

    // Click handlers.
    void RelativePanel2Click();
    void imgSettingsClick();
    void imgRemoveClick();
    void DuplicateClick();

    // For the surface: what shows, and the preview panel's window.
    const CardState& State() const { return state_; }
    HWND PreviewPanel() const;
    void DestroyLater();
    void Invalidate();

    // Whether CardSettings holds the whole session, the password with it:
    // the dashboard loads cards with only what they show (LoadCard), and
    // the editor loads the rest on first use.
    bool passwordLoaded = false;

private:
    AliveStatus alive_;
    void CardSettingsChanged();

    const CardHost& host_;
    CardSurface& surface_;
    std::u16string name_;
    CardState state_;
    std::unique_ptr<CardPreviewPanel> previewPanel_;
    EmbeddedWindow* previewed_ = nullptr;  // while in preview
    bool sessionOpen_ = false;
    mutable std::optional<SearchableSession> searchable_;
};
