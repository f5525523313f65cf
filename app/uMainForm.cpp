#include "app/uMainForm.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "common/WinString.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardPage.h"
#include "dashboard/DashboardView.h"
#include "dashboard/uFrmCard.h"
#include "reach/PollThread.h"
#include "storage/ConfigFile.h"
#include "storage/ConfigFolderWatch.h"
#include "storage/DlgPasswordBox.h"
#include "storage/Settingsmanager.h"
#include "ui/Application.h"
#include "ui/GdiPaint.h"
#include "ui/StyleManager.h"
#include "ui/PopupMenu.h"
#include "ui/TabStripLayout.h"
#include "viewer/EmbeddedWindow.h"
#include "viewer/Tabsheetlist.h"
#include "viewer/ViewerLaunch.h"
#include "app/VncLinkHandler.h"

namespace {

constexpr Size kClientSize{1126, 637};
constexpr int kTitleBarHeight = 38;
constexpr int kCaptionButtonWidth = 46;
constexpr int kNarrowWidth = 640;      // a window this narrow closes the side panel
constexpr int kPageTopMargin = 10;
constexpr Rect kMenuButton{8, 3, 8 + 32, 3 + 31};  // HamburgerMenu, margins 8 left and right

// A viewer that ends this soon after its start is reported on the dashboard.
constexpr std::chrono::seconds kViewerEndedSoon{5};
// At program end, after their close requests: how long the viewers get to
// end by themselves before they are ended.
constexpr std::chrono::milliseconds kViewerExitBound{2000};

constexpr std::u16string_view kUnreadableAtStartRefusal =
    u"Nothing was written: the configuration file could not be read when the program started. Restart the program "
    u"to change sessions.";
constexpr std::u16string_view kLockedFileNotice =
    u"The configuration file is encrypted. Restart the program and enter the master password to see and change "
    u"sessions.";

}  // namespace

TMainForm::TMainForm() : titleBar_(*this, L"ZeltoVNC  Manager", kTitleBarHeight, kCaptionButtonWidth, kMenuButton) {
    // One store for the whole start: the file is read once, keeping only
    // what the cards show, while the window and its controls are made.
    SettingsManager store(SettingsManager::ReadScope::Cards);
    store.ReadAhead();

    // The form and its controls.
    CreateForm(nullptr, u"ZeltoVNC  Manager", kClientSize, FontSpec{L"Tahoma", 11, false},
               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0);
    titleBar_.onClick = [this](TitleBarButton button) { TitleBarClick(button); };
    FitClientAroundTitleBar();
    BuildControls();

    // Styled, and the master password asked for, while the file is still
    // being read: a large file is in by the time the password is typed.
    const SettingsManager::FirstLook first = store.LookFirst();
    ApplyStoredStyle(first.theme);
    SetSplitViewOpened(false);  // the side panel is closed at every start
    if (first.encrypted) AskForMasterPassword(store);
    // From here the whole read is in, and what it says holds.
    ShowUnreadableFileNotice(store);
    if (const std::u16string theme = store.ReadTheme(); theme != first.theme) ApplyStoredStyle(theme);
    if (store.IsEncrypted()) {
        if (!first.encrypted) AskForMasterPassword(store);  // encrypted by another copy meanwhile
        // Without the password no session can be shown: say why the
        // dashboard is empty.
        if (MasterPassword.empty()) Dashboard().SetNotice(std::u16string(kLockedFileNotice));
    }

    // The size thread keeps embedded viewers fitted. The poll thread sleeps
    // two seconds before its first walk: the cards are there by then.
    SizeThread = std::make_unique<SizeChangedThread>(SizeChangedThread::kInterval, [this] { WatchViewers(); });
    CardList::Instance().ClearStopRequest();  // a new walk may begin
    PollingThread = std::make_unique<PollThread>([] { CardList::Instance().PollAll(); },
                                                 [] { CardList::Instance().RequestStop(); });

    try {
        SectionNames = store.ReadSections();
        LoadCards(store);
        // From here the cards follow what other copies of the program save.
        shownStamp_ = store.Stamp();
        configWatch_ = std::make_unique<ConfigFolderWatch>(store.FilePath(), Hwnd(), kConfigFolderChangedMessage);
    } catch (...) {
        // No destructor runs: stop the walk and forget the cards here, before
        // an error's message box can deliver a result to a card that is gone.
        SizeThread.reset();
        PollingThread.reset();
        CardList::Instance().Clear();
        throw;
    }
    Relayout();
    SetKeyPreview([this](const KeyPress& press) { return OnShortcut(press); });
    keyHook_ = std::make_unique<KeyboardHook>([this](const HookedKey& key) { return FilterKey(key); });
}

TMainForm::~TMainForm() {
    SetKeyPreview(nullptr);
    keyHook_.reset();
    // The size thread first, then the poll thread: before the tabs and the
    // cards go. Waits for at most one probe and one pause step.
    SizeThread.reset();
    PollingThread.reset();
    configWatch_.reset();
    // The tabs go before the page control; taking their pages out must not
    // run this window's switch handlers while the tabs are half gone.
    pageControl_->onChanging = nullptr;
    pageControl_->onChange = nullptr;
    pageControl_->onProgramChanging = nullptr;
    pageControl_->onProgramChange = nullptr;
    while (!tabSheets_.empty()) tabSheets_.pop_back();
    SettingsManager::RefuseWritesForThisRun(u"");
    SectionNames.clear();
    // No entry may point to a card once the dashboard is gone.
    CardList::Instance().Clear();
    MasterPassword.clear();
}

void TMainForm::FitClientAroundTitleBar() {
    // The title bar is part of the client area now: the client keeps its
    // design size with it inside.
    RECT window;
    RECT client;
    ::GetWindowRect(Hwnd(), &window);
    ::GetClientRect(Hwnd(), &client);
    const int frameWidth = (window.right - window.left) - client.right;
    const int frameHeight = (window.bottom - window.top) - client.bottom;
    // At a high DPI on a small screen the design size can exceed the screen:
    // the window then takes the work area of its monitor.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(Hwnd(), MONITOR_DEFAULTTONEAREST), &monitor);
    const Rect work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
    const Rect bounds = CentreInWorkArea(
        Size{Scale(kClientSize.width) + frameWidth, Scale(kClientSize.height) + frameHeight}, work);
    ::SetWindowPos(Hwnd(), nullptr, bounds.left, bounds.top, bounds.Width(), bounds.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::BuildControls() {
    sidePanel_ = std::make_unique<SidePanel>(*this);
    sidePanel_->onPasswordClick = [this] { btnPaswordClick(); };
    sidePanel_->onStyleChange = [this] { VCLStylesCBChange(); };
    sidePanel_->onVncLinksClick = [this] { VncLinksClick(); };
    sidePanel_->ShowVncLinksRegistered(VncLinksOpenWith(ThisProgramPath()));

    cardHost_.LaunchViewer = [this](const std::u16string& name) { LaunchViewer(name); };
    cardHost_.Duplicate = [this](const std::u16string& name) { DuplicateSession(name); };
    cardHost_.ReturnPreview = [this](const std::u16string& name) { ReturnPreview(name); };
    cardHost_.Removed = [this](SettingsManager::RemovedSession removed, int orderPosition) {
        SessionRemoved(std::move(removed), orderPosition);
    };
    cardHost_.MasterPassword = [this] { return MasterPassword; };
    cardHost_.DialogOwner = [this] { return Hwnd(); };

    pageControl_ = std::make_unique<PageControl>(Hwnd());
    dashboardPage_ = std::make_unique<DashboardPage>(pageControl_->Hwnd());
    Dashboard().onAddSession = [this] { AddSessionClick(); };
    HookImport();
    HookExport();
    Dashboard().onOpenShown = [this](const std::vector<std::u16string>& names) { OpenSessions(names); };
    Dashboard().onCreateShortcut = [this](const std::u16string& name) { CreateDesktopShortcut(name); };
    dashboardPageIndex_ = pageControl_->AddPage(std::u16string(kDashboardCaption), dashboardPage_->Hwnd());
    pageControl_->SetActivePage(dashboardPageIndex_);
    BuildWall();
    // The user's switches and the program's (a session opened, the
    // neighbour of a closed tab) go through the same handlers.
    pageControl_->onChanging = [this] {
        PageControlChanging();
        return true;
    };
    pageControl_->onChange = [this] { PageControlChange(); };
    pageControl_->onProgramChanging = [this] { PageControlChanging(); };
    pageControl_->onProgramChange = [this] { PageControlChange(); };
    pageControl_->onDrawTab = [this](HDC dc, int index, const Rect& tab, bool active) {
        PageControlDrawTab(dc, index, tab, active);
    };
    pageControl_->onMouseDown = [this](int position, Point point, bool rightButton) {
        PageControlMouseDown(position, point, rightButton);
    };

}

void TMainForm::ApplyStoredStyle(const std::u16string& stored) {
    // A style name no style carries (a hand-edited or newer file) must not
    // stop the program: use the default and leave the stored name alone.
    StyleManager& styles = StyleManager::Instance();
    styles.SetStyle(styles.IsKnown(stored) ? stored : std::u16string(kFallbackStyleName));
}

void TMainForm::ShowUnreadableFileNotice(SettingsManager& store) {
    // An empty dashboard over a file that is there but could not be read
    // would make the user believe the sessions are gone; and a save now
    // would write a file without them.
    const std::optional<std::u16string> problem = store.ReadProblem();
    SettingsManager::RefuseWritesForThisRun(problem ? std::u16string(kUnreadableAtStartRefusal) : std::u16string());
    if (!problem) return;
    Dashboard().SetNotice(u"The configuration file could not be read (" + ToU16(store.FilePath()) + u": " + *problem +
                          u"). Your sessions are kept in it untouched; nothing will be written to it until the "
                          u"program is restarted.");
}

void TMainForm::AskForMasterPassword(SettingsManager& store) {
    for (int attempt = 1;; ++attempt) {
        TPasswordDialog dialog(Hwnd(), pmEnter);
        if (dialog.ShowModal() != ModalResult::Ok) return;  // go on without sessions
        if (!store.IsEncrypted()) return;  // made plain by another copy while the prompt was up
        if (store.CheckPassword(dialog.NewPassword())) {
            MasterPassword = dialog.NewPassword();
            return;
        }
        // A typing slip must not end the program without a word; a guess
        // after guess ends it, with nothing written.
        ShowMessage(Hwnd(), u"Incorrect password");
        if (attempt == kMasterPasswordTries) throw StartupAbandoned{};
    }
}

void TMainForm::LoadCards(SettingsManager& store) {
    std::vector<std::u16string> sessions;
    sessions.reserve(SectionNames.size());
    for (const std::u16string& name : SectionNames) {
        if (!IsReservedSectionName(name)) sessions.push_back(name);
    }
    // Cards load only what they show: decrypting or unprotecting every text
    // of thousands would hold up the start; the editor loads the rest when
    // opened.
    const std::vector<std::optional<SessionSettings>> cards = store.LoadCards(sessions, MasterPassword);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (cards[i]) CreateCard(sessions[i], *cards[i], false);
    }
    Dashboard().Realign();
    Dashboard().PrepareSearchSoon();
}

TfrmCard& TMainForm::CreateCard(const std::u16string& name, const SessionSettings& settings, bool passwordLoaded,
                                int orderPosition) {
    auto made = std::make_unique<TfrmCard>(cardHost_, Dashboard());
    // Named and filled in first: a card taken in at a place goes through
    // the search by its name and address.
    made->SetSessionName(name);
    made->LoadSettings(settings);
    TfrmCard& card = orderPosition < 0 ? Dashboard().AdoptCard(std::move(made))
                                       : Dashboard().AdoptCardAt(std::move(made), orderPosition);
    CardList::Instance().Add(name, &card);
    card.passwordLoaded = passwordLoaded;
    return card;
}

void TMainForm::FormCreate() { sidePanel_->FillStyleChooser(); }

void TMainForm::Show(int showCommand) {
    ::ShowWindow(Hwnd(), showCommand);
    ::UpdateWindow(Hwnd());
}

void TMainForm::LaunchViewer(const std::u16string& name) {
    if (TabSheet* open = TabSheetList::Instance().Get(name)) {
        // Open already: its card leads to its tab, which takes the viewer
        // back from the card's preview.
        if (open->PageIndex() >= 0) pageControl_->SetActivePage(open->PageIndex());
        return;
    }
    if (pendingViewers_ && pendingViewers_->Contains(name)) return;  // its viewer is starting
    SettingsManager store;
    // A session that does not load (a wrong or no master password, or the
    // file cannot tell) would start a viewer with empty or stale values.
    if (!store.LoadSession(name, MasterPassword)) return;
    AfterLaunch(OpenSessionViewer(store.Settings(), name, *pageControl_, viewerSearch_), name);
}

TabSheet* TMainForm::SheetOfPage(int pageIndex) const {
    for (const auto& sheet : tabSheets_) {
        if (sheet && sheet->PageIndex() == pageIndex) return sheet.get();
    }
    return nullptr;
}

TabPage TMainForm::PageOf(int pageIndex) const {
    // The wall counts as the dashboard: leaving it previews no card.
    if (pageIndex == dashboardPageIndex_ || pageIndex < 0 || pageIndex == WallPageIndex()) return TabPage{true, {}};
    // By the tab's own session, so that a name ending in blanks finds it too.
    const TabSheet* sheet = SheetOfPage(pageIndex);
    return sheet ? TabPage{false, sheet->SessionName()} : PageOfCaption(pageControl_->Caption(pageIndex));
}

void TMainForm::PageControlChanging() {
    PutHungViewersAside();
    if (WallActive()) LeaveWall();
    OnLeaving(tabSwitch_, PageOf(pageControl_->ActivePage()));
}

void TMainForm::PageControlChange() {
    if (WallActive()) {
        EnterWall();
        return;
    }
    const TabPage entered = PageOf(pageControl_->ActivePage());
    TabSheetList& open = TabSheetList::Instance();
    const bool leftIsOpen = tabSwitch_.leftSession && open.Contains(*tabSwitch_.leftSession);
    const TabSwitchPlan plan = OnEntering(tabSwitch_, entered, Dashboard().SessionsInPreview(), leftIsOpen);
    for (const std::u16string& name : plan.takeBackFromPreview) ReturnPreview(name);
    if (plan.showPreviewOf) {
        TabSheet* sheet = open.Get(*plan.showPreviewOf);
        TfrmCard* card = CardList::Instance().Find(*plan.showPreviewOf);
        if (sheet && card && sheet->ViewerWindow()) card->ShowPreview(sheet->Viewer());
    }
    if (entered.isDashboard) {
        // The keyboard stays with the program: a viewer shown in its card is
        // a picture, and keys typed now must not reach its remote machine.
        FocusDashboard();
    } else {
        // The bands beside the picture still hold what the page before
        // showed there (the system does not repaint them when the page
        // over them goes): painted afresh.
        if (TabSheet* sheet = SheetOfPage(pageControl_->ActivePage())) sheet->RepaintHostPanel();
        FocusActiveViewer();
    }
}

void TMainForm::ReturnPreview(const std::u16string& name) {
    // The viewer first, so that the card's preview panel is empty when it goes.
    if (TabSheet* sheet = TabSheetList::Instance().Get(name)) sheet->Reattach();
    TfrmCard* card = CardList::Instance().Find(name);
    if (card && card->InPreview()) card->HidePreview();
}

void TMainForm::SessionRemoved(SettingsManager::RemovedSession removed, int orderPosition) {
    const std::u16string text = u"Session " + removed.name + u" removed.";
    auto kept = std::make_shared<SettingsManager::RemovedSession>(std::move(removed));
    Dashboard().OfferUndo(text, [this, kept, orderPosition] { RestoreSession(*kept, orderPosition); });
}

void TMainForm::RestoreSession(const SettingsManager::RemovedSession& removed, int orderPosition) {
    SettingsManager store;
    store.RestoreSession(removed, MasterPassword);
    if (CardList::Instance().Contains(removed.name)) return;
    if (!store.LoadCard(removed.name, MasterPassword)) return;
    TfrmCard& card = CreateCard(removed.name, store.Settings(), false, orderPosition);
    // The session may still run in its tab.
    card.SetSessionOpen(TabSheetList::Instance().Contains(removed.name));
    Dashboard().Realign();
}

void TMainForm::WatchViewers() {
    KeepKeyHookWithForeground();
    for (TabSheet* sheet : TabSheetList::Instance().Snapshot()) {
        if (sheet->ViewerEnded()) {
            ViewerEndedByItself(*sheet);
            continue;
        }
        const bool wasNotResponding = sheet->ShowsNotRespondingNote();
        if (!sheet->CheckResponding()) continue;
        if (wasNotResponding) {
            // Back in a card's preview, if that is where it was meant to be
            // while it hung: the card's cover goes over it again.
            TfrmCard* card = CardList::Instance().Find(sheet->SessionName());
            if (card && card->InPreview()) card->RaiseCover();
            if (wallPage_->Holds(sheet->Viewer())) wallPage_->RaiseCovers();
        }
        sheet->RefitIfResized();
    }
}

void TMainForm::ViewerEndedByItself(TabSheet& sheet) {
    const std::u16string name = sheet.SessionName();
    // A viewer that ends at once (it could not connect, or could not start)
    // would otherwise leave the user wondering why the tab went away.
    const bool soon = sheet.Age() < kViewerEndedSoon;
    sheet.Close();  // as the toolbar's Close: the tab goes, the card shows the session again
    if (soon) ShowViewerNotice(u"The viewer for " + name + u" ended.");
}

void TMainForm::ShowViewerNotice(const std::u16string& text) {
    // The notice band may carry a word about the configuration file: that one stays.
    if (!Dashboard().Notice().empty() && Dashboard().Notice() != viewerNotice_) return;
    viewerNotice_ = text;
    Dashboard().SetNotice(viewerNotice_);
}

void TMainForm::SessionClosed(const std::u16string& name) {
    // A session closed from the tab menu while its viewer ran in its card:
    // the card shows the session again.
    TfrmCard* card = CardList::Instance().Find(name);
    if (card && card->InPreview()) card->HidePreview();
    if (card) card->SetSessionOpen(false);
    UpdateWall();
}

void TMainForm::PageControlDrawTab(HDC dc, int index, const Rect& tab, bool active) {
    pageControl_->DrawTabContent(dc, index, tab, active);
}

void TMainForm::PageControlMouseDown(int, Point point, bool) {
    // A press of any button on a tab's right-most mark zone opens its menu.
    const int position = TabMarkHit(pageControl_->VisibleTabRects(), point, pageControl_->MarkSize());
    if (position < 0) return;
    MenuTabIndex = position;
    POINT screen{point.x, point.y};
    ::ClientToScreen(pageControl_->Hwnd(), &screen);
    std::vector<MenuItem> items{
        MenuItem{u"Close", [this] { close1Click(); }, {}},
        MenuItem{u"Remove toolbar", [this] { RemoveToolbarClick(); }, {}},
        MenuItem{u"Add toolbar",
                 {},
                 {MenuItem{u"Top", [this] { Top1Click(); }, {}}, MenuItem{u"Left", [this] { Left1Click(); }, {}}}},
        // The keys that work whatever the remote machine does.
        ManagerKeyItem(u"Sessions", ManagerKey::Dashboard),
        ManagerKeyItem(u"Previous tab", ManagerKey::PreviousTab),
        ManagerKeyItem(u"Next tab", ManagerKey::NextTab),
    };
    // A session opened from a link is not stored until the user saves it.
    if (const TabSheet* sheet = MenuTabSheet(); sheet && IsUnstoredSession(sheet->SessionName())) {
        const std::u16string name = sheet->SessionName();
        items.push_back(MenuItem{u"Save as session\u2026", [this, name] { SaveUnstoredSession(name); }, {}});
    }
    ShowPopupMenu(Hwnd(), screen, items);
}

TabSheet* TMainForm::MenuTabSheet() const {
    TabSheet* sheet = SheetOfPage(pageControl_->PageAtVisiblePosition(MenuTabIndex));
    // Only an open session's tab: the dashboard's, or a closed one, has none.
    return sheet && TabSheetList::Instance().Get(sheet->SessionName()) == sheet ? sheet : nullptr;
}

void TMainForm::close1Click() {
    if (TabSheet* sheet = MenuTabSheet()) sheet->Close();
}

void TMainForm::RemoveToolbarClick() {
    if (TabSheet* sheet = MenuTabSheet()) sheet->RemoveToolbar();
}

void TMainForm::Top1Click() {
    if (TabSheet* sheet = MenuTabSheet()) sheet->ToolbarTop();
}

void TMainForm::Left1Click() {
    if (TabSheet* sheet = MenuTabSheet()) sheet->ToolbarLeft();
}

bool TMainForm::SplitViewOpened() const { return sidePanel_->Panel().Visible(); }

void TMainForm::SetSplitViewOpened(bool opened) { sidePanel_->Panel().SetVisible(opened); }

void TMainForm::MenuVirtualImageClick() { SetSplitViewOpened(!SplitViewOpened()); }

void TMainForm::FormResize() {
    RECT window;
    ::GetWindowRect(Hwnd(), &window);
    if (window.right - window.left <= Scale(kNarrowWidth) && SplitViewOpened()) SetSplitViewOpened(false);
}

void TMainForm::FormClose() {
    TabSheetList& open = TabSheetList::Instance();
    open.CloseAll();
    // No viewer outlives the program: every one it started, in a tab, in a
    // tab already closed or still starting, has ended or is ended now.
    std::vector<HANDLE> viewers;
    for (const auto& sheet : tabSheets_) viewers.push_back(sheet->ViewerProcess());
    if (pendingViewers_) {
        pendingViewers_->CloseAll();
        const std::vector<HANDLE> starting = pendingViewers_->Processes();
        viewers.insert(viewers.end(), starting.begin(), starting.end());
    }
    EndViewerProcesses(viewers, kViewerExitBound);
    if (!open.AnyViewerLeftInside()) return;
    // A viewer that hangs keeps its window in ours, and destroying ours would
    // wait for it: the program ends here instead.
    if (hungViewerExit_) {
        hungViewerExit_();
        return;
    }
    ::ExitProcess(0);
}

void TMainForm::VCLStylesCBChange() {
    if (!TabSheetList::Instance().IsEmpty()) return;
    const std::u16string chosen = sidePanel_->StyleChooser().Text();
    StyleManager::Instance().SetStyle(chosen);
    SettingsManager().WriteTheme(chosen);
}

void TMainForm::VCLStylesCBMouseEnter() { sidePanel_->StyleChooser().SetEnabled(TabSheetList::Instance().IsEmpty()); }

void TMainForm::VCLStylesCBMouseLeave() { sidePanel_->StyleChooser().SetEnabled(true); }

// --- Layout and the title bar ------------------------------------------------

HWND TMainForm::FirstFocus() const {
    // At start the cards have the keyboard: typing a name finds it.
    return dashboardPage_ ? dashboardPage_->View().Hwnd() : nullptr;
}

Rect TMainForm::LayoutArea(const Rect& client) const {
    return Rect{client.left, std::min(client.bottom, client.top + titleBar_.Height()), client.right, client.bottom};
}

void TMainForm::AfterLayout() {
    if (!pageControl_) return;
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    const Rect area = LayoutArea(Rect{0, 0, client.right, client.bottom});
    const int left = SplitViewOpened() ? sidePanel_->Panel().Bounds().right : area.left;
    const int top = area.top + Scale(kPageTopMargin);
    PlaceOwnWindow(pageControl_->Hwnd(), nullptr, left, top, std::max(0, area.right - left),
                   std::max(0, area.bottom - top), SWP_NOZORDER);
}

void TMainForm::PutHungViewersAside() {
    for (TabSheet* sheet : TabSheetList::Instance().Snapshot()) sheet->CheckRespondingNow();
}

void TMainForm::TitleBarClick(TitleBarButton button) {
    // Each of them moves or repaints the windows the viewers are in.
    PutHungViewersAside();
    switch (button) {
        case TitleBarButton::Menu: MenuVirtualImageClick(); break;
        case TitleBarButton::Minimize: ::ShowWindow(Hwnd(), SW_MINIMIZE); break;
        case TitleBarButton::Maximize: ::ShowWindow(Hwnd(), ::IsZoomed(Hwnd()) ? SW_RESTORE : SW_MAXIMIZE); break;
        case TitleBarButton::Close: ::PostMessageW(Hwnd(), WM_CLOSE, 0, 0); break;
        case TitleBarButton::None: break;
    }
}

void TMainForm::PaintBackground(HDC dc, const RECT& client) {
    // Below the title bar; the bar itself is painted in WM_PAINT.
    const Palette& palette = StyleManager::Instance().Active();
    FillSolid(dc, Rect{client.left, std::min<int>(client.bottom, titleBar_.Height()), client.right, client.bottom},
              palette.window);
}

LRESULT TMainForm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT result = 0; titleBar_.HandleMessage(message, wParam, lParam, result)) return result;
    if (OnKeyboardMessage(message, wParam)) return 0;
    switch (message) {
        case WM_PRINTCLIENT: {
            RECT client;
            ::GetClientRect(Hwnd(), &client);
            PaintBackground(reinterpret_cast<HDC>(wParam), client);
            titleBar_.Paint(reinterpret_cast<HDC>(wParam), client);
            return 0;
        }
        case WM_SIZE:
            Relayout();
            FormResize();
            return 0;
        case WM_DPICHANGED: {
            const LRESULT result = Form::OnMessage(message, wParam, lParam);
            pageControl_->SetDpi(Dpi());
            dashboardPage_->SetDpi(Dpi());
            wallPage_->SetDpi(Dpi());
            sidePanel_->FitStyleChooser();
            return result;
        }
        case WM_SETCURSOR: {
            // Entering and leaving the style chooser locks and frees it.
            const bool overChooser = reinterpret_cast<HWND>(wParam) == sidePanel_->StyleChooser().Hwnd();
            if (overChooser && !pointerOverChooser_) VCLStylesCBMouseEnter();
            if (!overChooser && pointerOverChooser_) VCLStylesCBMouseLeave();
            pointerOverChooser_ = overChooser;
            break;
        }
        case WM_COMMAND:
            // Enter and Escape, as the dialog keys deliver them.
            if ((LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) && lParam == 0 &&
                dashboardPage_->HandleDialogCommand(LOWORD(wParam))) {
                return 0;
            }
            break;
        case WM_ACTIVATEAPP:
            // The hook runs while the program is in front: installed at
            // once when it comes to the front. It is not removed here: an
            // embedded viewer that takes the keyboard by itself deactivates
            // the program's thread while the program stays in front; the
            // viewer watch removes the hook once another program is in front.
            if (wParam) InstallKeyHook();
            break;
        case WM_MOUSEACTIVATE:
            // A click that activates the program moves the focus from where
            // it is: not from a viewer that hangs, which would hold the click.
            KeepInputFromHungViewer();
            PutHungViewersAside();
            break;
        case WM_ACTIVATE:
            // Back in the program on a session's tab: the keyboard goes to
            // the remote machine.
            if (LOWORD(wParam) != WA_INACTIVE && SheetOfPage(pageControl_->ActivePage())) {
                FocusActiveViewer();
                return 0;
            }
            break;
        case kConfigFolderChangedMessage:
            ConfigFolderChanged();
            return 0;
        case WM_TIMER:
            if (wParam != kConfigSettledTimer) break;
            RefreshCardsFromFile();
            return 0;
        case WM_CLOSE:
            FormClose();
            ::DestroyWindow(Hwnd());
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return Form::OnMessage(message, wParam, lParam);
}
