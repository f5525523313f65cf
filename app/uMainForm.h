#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "dashboard/uFrmCard.h"
#include "storage/SessionSettings.h"
#include "ui/Form.h"
#include "ui/PageControl.h"
#include "ui/TitleBarLayout.h"

class DashboardView;
class PollThread;
class SettingsManager;

// Thrown by the main window's construction when start-up is to end without a
// message (a wrong master password at the prompt).
struct StartupAbandoned {};

// The main window: a title bar of its own with the menu button, the side
// panel with the password button and the style chooser, and the page
// control whose first page is the dashboard.
class TMainForm : public Form {
public:
    TMainForm();
    ~TMainForm() override;

    // Fills the style chooser; run after construction.
    void FormCreate();
    void Show(int showCommand = SW_SHOWNORMAL);

    std::vector<std::u16string> SectionNames;  // every section, as read once at start-up
    int MenuTabIndex = 0;
    std::u16string MasterPassword;
    HWND LeftViewerWindow = nullptr;
    bool LeftDashboard = false;
    TfrmCard* LeftCard = nullptr;

    // Opens a session; the viewer launch fills this in.
    void LaunchViewer(const std::u16string& name);

    // Handlers.
    void FormResize();
    void FormClose();
    void MenuVirtualImageClick();
    void VCLStylesCBChange();
    void VCLStylesCBMouseEnter();
    void VCLStylesCBMouseLeave();
    void btnPaswordClick();
    void AddSessionClick();

    // Controls other parts and tests reach.
    Control& SplitView() { return *splitView_; }
    Control& btnPasword() { return *btnPasword_; }
    Control& VCLStylesCB() { return *stylesCombo_; }
    PageControl& Pages() { return *pageControl_; }
    DashboardView& Dashboard() { return *dashboard_; }
    bool SplitViewOpened() const;

    // Creates the card of a session just loaded into `settings` and puts it
    // last on the dashboard.
    TfrmCard& CreateCard(const std::u16string& name, const SessionSettings& settings, bool passwordLoaded);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintBackground(HDC dc, const RECT& client) override;
    Rect LayoutArea(const Rect& client) const override;
    void AfterLayout() override;

private:
    void FitClientAroundTitleBar();
    void BuildControls();
    void FitStyleChooser();
    void ApplyStoredStyle(const std::u16string& stored);
    void ShowUnreadableFileNotice(SettingsManager& store);
    void AskForMasterPassword(SettingsManager& store);
    void LoadCards(SettingsManager& store);
    void SetSplitViewOpened(bool opened);
    TitleBarMetrics Metrics() const;
    TitleBarButton ButtonAt(Point point) const;
    Rect ButtonRect(TitleBarButton button) const;
    void PaintTitleBar(HDC dc, const RECT& client);
    void InvalidateTitleBar();
    void OnTitlePointer(PointerEvent event, Point point);
    void RefuseWhileLocked() const;

    Control* splitView_ = nullptr;
    Control* pnlToolbar_ = nullptr;
    Control* navPanel_ = nullptr;
    Control* btnPasword_ = nullptr;
    Control* stylesCombo_ = nullptr;
    CardHost cardHost_;  // what the cards reach of this window
    std::unique_ptr<PageControl> pageControl_;
    std::unique_ptr<DashboardView> dashboard_;
    int dashboardPage_ = -1;

    TitleButtonsState titleButtons_;
    bool trackingMouse_ = false;
    bool active_ = true;
    bool pointerOverChooser_ = false;
    StyleSubscription panelStyleSubscription_;
    // Last, so that it is destroyed first also when construction fails: no
    // walk outlives the cards.
    std::unique_ptr<PollThread> PollingThread;
};
