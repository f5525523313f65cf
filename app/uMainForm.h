#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard/DashboardPage.h"
#include "dashboard/uFrmCard.h"
#include "import/ImportPlan.h"
#include "storage/SessionSettings.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/KeyboardHook.h"
#include "ui/PageControl.h"
#include "ui/PopupMenu.h"
#include "ui/TitleBar.h"
#include "app/CommandLine.h"
#include "app/ExportDialog.h"
#include "app/ManagerKeys.h"
#include "app/SidePanel.h"
#include "app/TabSwitch.h"
#include "app/WallPage.h"
#include "viewer/SizeChangedThread.h"
#include "viewer/PendingViewers.h"
#include "viewer/Tabsheet.h"
#include "viewer/ViewerLaunch.h"

class ConfigFolderWatch;
class DashboardView;
class PollThread;
class SettingsManager;

// Said when a master password is set or changed while the file holds no
// session: nothing was encrypted, the password comes with the first save.
inline constexpr std::u16string_view kPasswordForLaterSessions = u"The password will apply to the sessions you save.";

// Thrown by the main window's construction when start-up is to end: the
// master password was wrong at every try. The program ends with
// kAbandonedExitCode, having written nothing.
struct StartupAbandoned {};
inline constexpr int kMasterPasswordTries = 3;
inline constexpr int kAbandonedExitCode = 2;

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

    // Opens a session: starts the viewer with the session's command line and
    // embeds its window in a new tab. Nothing when the session is open
    // already, cannot be loaded, or the viewer cannot be started.
    void LaunchViewer(const std::u16string& name);
    // Opens several sessions without waiting for each viewer's window: each
    // comes into its own tab as soon as its window shows. Sessions open
    // already, or starting, are left out; asks first when more than ten
    // would open.
    void OpenSessions(const std::vector<std::u16string>& names);
    // A session name or a vnc:// link from outside: the command line, or
    // another copy of the program that handed it over (then the window
    // comes to the front). A link to a stored session's server opens that
    // session; one to any other server asks first. An unknown name or a
    // refused link is said in the dashboard's notice and, when another page
    // is shown, in a message over it.
    void OpenFromOutside(const std::u16string& text, bool handedOver);
    // What another copy of the program handed over: a name or link, or a
    // file to import.
    void TakeHandOver(const HandOver& handOver);
    // Opens a session that is not stored (a vnc:// link's) in a tab; its
    // tab menu offers to save it.
    void OpenUnstoredSession(const std::u16string& name, const SessionSettings& settings);
    bool IsUnstoredSession(const std::u16string& name) const { return unstoredSessions_.count(name) != 0; }
    // The tab menu's "Save as session…": the editor, filled in from the unstored session.
    void SaveUnstoredSession(const std::u16string& name);
    // The side panel's button: makes the program the user's handler of
    // vnc:// links, or, when it is, offers to undo that.
    void VncLinksClick();
    // A card menu's "Create desktop shortcut".
    void CreateDesktopShortcut(const std::u16string& name);
    // Sessions started by OpenSessions whose viewer's window has not shown yet.
    std::size_t StartingSessions() const;
    // Tests shorten the search for a new viewer's window.
    void SetViewerSearchForTesting(ViewerSearch search) { viewerSearch_ = search; }
    // A viewer that did not answer its close request holds its window in
    // ours; destroying ours would wait for it. The program then ends without
    // that wait; tests watch instead.
    void SetHungViewerExitForTesting(std::function<void()> exit) { hungViewerExit_ = std::move(exit); }
    // Every open session's tab, closed ones too (hidden).
    const std::vector<std::unique_ptr<TabSheet>>& TabSheets() const { return tabSheets_; }
    TabSheet* SheetOfPage(int pageIndex) const;

    // Handlers.
    void FormResize();
    void FormClose();
    void MenuVirtualImageClick();
    void VCLStylesCBChange();
    void VCLStylesCBMouseEnter();
    void VCLStylesCBMouseLeave();
    void btnPaswordClick();
    void AddSessionClick();
    // The session tabs and their menu.
    void PageControlChanging();
    void PageControlChange();
    void PageControlDrawTab(HDC dc, int index, const Rect& tab, bool active);
    void PageControlMouseDown(int visiblePosition, Point point, bool rightButton);
    void close1Click();
    void RemoveToolbarClick();
    void Top1Click();
    void Left1Click();
    // The program's own keys (Ctrl+Alt+Home, Ctrl+Alt+PageUp/PageDown),
    // caught before any viewer sees them.
    void ManagerKeyPressed(ManagerKey key);
    // A new session made from a copy of a stored one, under a name not yet
    // taken ("<name> (2)"), edited at once.
    void DuplicateSession(const std::u16string& name);
    // Importing sessions other programs keep (app/MainFormImport.cpp): the
    // side panel's "Import…" asks for files; dropped files and the command
    // line's "--import <file>" come here directly. Each shows the preview,
    // and its OK saves the chosen sessions in one write, with undo offered.
    void ImportClick();
    void ImportFiles(const std::vector<std::wstring>& paths);
    // Exporting sessions (app/MainFormExport.cpp): the side panel's
    // "Export…" takes the sessions the dashboard shows, a card menu's
    // "Export…" that card's session; both ask where and how in the save
    // dialog. ExportSessions writes what a choice says and tells the
    // dashboard's notice how it went.
    void ExportClick();
    void ExportSessionClick(const std::u16string& name);
    void ExportSessions(const std::vector<std::u16string>& names, const ExportChoice& choice);

    // Controls other parts and tests reach.
    Control& SplitView() { return sidePanel_->Panel(); }
    Control& btnPasword() { return sidePanel_->PasswordButton(); }
    Control& VCLStylesCB() { return sidePanel_->StyleChooser(); }
    Control& VncLinksButton() { return sidePanel_->VncLinksButton(); }
    Control& CheckVncPortBox() { return sidePanel_->CheckVncPortBox(); }
    PageControl& Pages() { return *pageControl_; }
    DashboardView& Dashboard() { return dashboardPage_->View(); }
    DashboardPage& DashboardPageWindow() { return *dashboardPage_; }
    // The wall of running sessions (app/MainFormWall.cpp) and its page's index.
    WallPage& Wall() { return *wallPage_; }
    int WallPageIndex() const;
    bool SplitViewOpened() const;

    // Creates the card of a session just loaded into `settings` and puts it
    // last on the dashboard.
    TfrmCard& CreateCard(const std::u16string& name, const SessionSettings& settings, bool passwordLoaded,
                         int orderPosition = -1);

protected:
    // The configuration file's folder changed; the timer that lets a burst
    // of changes settle.
    static constexpr UINT kConfigFolderChangedMessage = WM_APP + 70;
    static constexpr UINT_PTR kConfigSettledTimer = 0x2570;

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintBackground(HDC dc, const RECT& client) override;
    Rect LayoutArea(const Rect& client) const override;
    void AfterLayout() override;
    HWND FirstFocus() const override;

private:
    bool OnShortcut(const KeyPress& press);
    TabPage PageOf(int pageIndex) const;
    TabSheet* MenuTabSheet() const;
    void SessionClosed(const std::u16string& name);
    // After a viewer was embedded, or failed to be: the card, the notice, the keyboard.
    void AfterLaunch(ViewerLaunch launch, const std::u16string& name);
    void StartSessionLater(const std::u16string& name);
    // Outside requests (app/MainFormOpening.cpp).
    void ComeToTheFront();
    void SayAboutOutsideRequest(const std::u16string& text);
    bool ShowOpenTab(const std::u16string& name);        // false when the session has no tab
    void OpenStoredSession(const std::u16string& name);  // its tab if it is open
    std::optional<std::u16string> StoredSessionOfLink(const VncLink& link) const;
    void OpenLink(const VncLink& link);
    void StartLater(const std::u16string& name, const SessionSettings& settings);
    // The periodic watch over open viewers (every 500 ms, on the UI thread):
    // a viewer that ended closes its session, one that does not answer is
    // marked in its tab, the others are kept fitted.
    void WatchViewers();
    // A click about to move or repaint the viewers' hosts: a viewer that
    // stopped answering since the watch's last turn is put out of the way
    // first (TabSheet::CheckRespondingNow).
    void PutHungViewersAside();
    void ViewerEndedByItself(TabSheet& sheet);
    // Says on the dashboard what became of a viewer; the next session opened clears it.
    void ShowViewerNotice(const std::u16string& text);
    void ReturnPreview(const std::u16string& name);
    void SessionRemoved(SettingsManager::RemovedSession removed, int orderPosition);
    void RestoreSession(const SettingsManager::RemovedSession& removed, int orderPosition);
    void FocusActiveViewer();
    void FocusDashboard();
    void TakeKeyboardBack();
    bool FilterKey(const HookedKey& key);
    // The work the keyboard hook posts; false for any other message.
    bool OnKeyboardMessage(UINT message, WPARAM wParam);
    MenuItem ManagerKeyItem(std::u16string_view caption, ManagerKey key);
    bool KeyboardOutOfPlace() const;
    void InstallKeyHook();
    void KeepKeyHookWithForeground();
    bool InForeground() const;
    void FitClientAroundTitleBar();
    void BuildControls();
    void ApplyStoredStyle(const std::u16string& stored);
    void ShowUnreadableFileNotice(SettingsManager& store);
    void AskForMasterPassword(SettingsManager& store);
    void LoadCards(SettingsManager& store);
    // Another copy of the program (or this one) changed the configuration
    // file's folder (app/MainFormFileChanges.cpp): the cards are brought up
    // to date a moment later, once the changes stop coming.
    void ConfigFolderChanged();
    void RefreshCardsFromFile();
    void SetSplitViewOpened(bool opened);
    void RefuseWhileLocked() const;
    // After the session editor saved a new session: its card, or the card of
    // the stored session it replaced, shows the saved values.
    void ShowSavedSession(const std::u16string& savedName);

    void TitleBarClick(TitleBarButton button);
    void HookImport();
    void HookExport();
    void ExportWithDialog(const std::vector<std::u16string>& names, const std::u16string& suggestedName);
    void CommitImport(const std::vector<PlannedRow>& rows);
    void UndoImport(const SettingsManager::SavedSessions& saved);

    // The wall.
    void BuildWall();
    bool WallActive() const;  // the wall is the page shown
    std::vector<WallSession> WallSessions() const;
    // Shows or hides the wall's tab as sessions open and close; the tiles follow.
    void UpdateWall();
    void EnterWall();
    void LeaveWall();
    void FocusWall();
    void EnterSessionFromWall(const std::u16string& name);

    TitleBar titleBar_;
    std::unique_ptr<SidePanel> sidePanel_;
    CardHost cardHost_;  // what the cards reach of this window
    std::unique_ptr<PageControl> pageControl_;
    std::unique_ptr<DashboardPage> dashboardPage_;
    int dashboardPageIndex_ = -1;
    std::unique_ptr<WallPage> wallPage_;

    bool pointerOverChooser_ = false;
    // After the page control and the dashboard: the tabs go first, and a
    // viewer still inside one is released before any host of ours goes.
    std::vector<std::unique_ptr<TabSheet>> tabSheets_;
    std::unique_ptr<PendingViewers> pendingViewers_;  // made on the first use
    std::map<std::u16string, SessionSettings> unstoredSessions_;  // opened from links, by name
    std::map<std::u16string, std::u16string> noticeOnOpen_;       // said once the session has opened
    TabSwitchState tabSwitch_;
    ViewerSearch viewerSearch_;
    std::function<void()> hungViewerExit_;
    std::unique_ptr<KeyboardHook> keyHook_;
    std::set<unsigned> swallowedKeyUps_;  // keys whose press the hook took
    std::u16string viewerNotice_;          // the dashboard's notice of a viewer that ended at once or did not start
    std::optional<FileStamp> shownStamp_;  // the file the cards show
    std::unique_ptr<ConfigFolderWatch> configWatch_;
    // Last, so that they are destroyed first also when construction fails:
    // no fitting pass outlives the tabs, no walk outlives the cards.
    std::unique_ptr<SizeChangedThread> SizeThread;
    std::unique_ptr<PollThread> PollingThread;
};
