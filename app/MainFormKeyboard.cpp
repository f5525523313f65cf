// The main window's keyboard routing: the program's own keys, caught by a
// low-level hook before any viewer sees them; keys kept from a viewer that
// is not on the page shown; the shortcuts; where the keyboard goes when a
// page is entered.

#include <windows.h>

#include "app/uMainForm.h"
#include "viewer/EmbeddedWindow.h"
#include "viewer/Tabsheetlist.h"

namespace {

// Posted by the keyboard hook: the work runs after the hook has returned.
constexpr UINT kManagerKeyMessage = WM_APP + 40;  // wParam: ManagerKey
constexpr UINT kFocusDashboardMessage = WM_APP + 41;

bool KeyHeld(int virtualKey) { return ::GetAsyncKeyState(virtualKey) < 0; }

// Where keys go now: the focus of the foreground thread's input state, which
// an embedded viewer's thread may share with ours or hold on its own. Its
// active window too (null when it has none).
struct ForegroundInput {
    HWND focus = nullptr;
    HWND active = nullptr;
};
ForegroundInput ForegroundInputState() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(0, &info)) return {};
    return {info.hwndFocus, info.hwndActive};
}

}  // namespace

bool TMainForm::InForeground() const {
    HWND foreground = ::GetForegroundWindow();
    if (!foreground) {
        // An embedded viewer's thread may hold the foreground input state
        // with its own window focused and no active window of its own.
        const ForegroundInput input = ForegroundInputState();
        foreground = input.active ? input.active : input.focus;
    }
    return foreground && ::GetAncestor(foreground, GA_ROOT) == Hwnd();
}

void TMainForm::InstallKeyHook() {
    if (keyHook_) keyHook_->Install();
}

void TMainForm::KeepKeyHookWithForeground() {
    if (!keyHook_) return;
    const bool inFront = InForeground();
    if (inFront && !keyHook_->Installed()) keyHook_->Install();
    if (!inFront && keyHook_->Installed()) {
        keyHook_->Remove();
        swallowedKeyUps_.clear();
    }
}

bool TMainForm::FilterKey(const HookedKey& key) {
    if (!InForeground()) return false;
    if (!key.down) return swallowedKeyUps_.erase(key.virtualKey) > 0;
    const HeldModifiers held{KeyHeld(VK_CONTROL), KeyHeld(VK_MENU), KeyHeld(VK_SHIFT),
                             KeyHeld(VK_LWIN) || KeyHeld(VK_RWIN)};
    if (const std::optional<ManagerKey> managerKey = ManagerKeyOf(key.virtualKey, held)) {
        swallowedKeyUps_.insert(key.virtualKey);
        ::PostMessageW(Hwnd(), kManagerKeyMessage, static_cast<WPARAM>(*managerKey), 0);
        return true;
    }
    if (KeyboardOutOfPlace()) {
        // A viewer holds the keyboard while its session's tab is not the
        // page shown: the key would reach a remote machine the user does not
        // see. It goes nowhere, and the keyboard comes back to us.
        ::PostMessageW(Hwnd(), kFocusDashboardMessage, 0, 0);
        return true;
    }
    return false;
}

bool TMainForm::KeyboardOutOfPlace() const {
    const HWND focus = ForegroundInputState().focus;
    if (!focus || IsOwnWindow(focus)) return false;
    const TabSheet* sheet = SheetOfPage(pageControl_->ActivePage());
    const HWND viewer = sheet && TabSheetList::Instance().Get(sheet->SessionName()) == sheet ? sheet->ViewerWindow()
                                                                                            : nullptr;
    return !(viewer && (focus == viewer || ::IsChild(viewer, focus)));
}

void TMainForm::ManagerKeyPressed(ManagerKey key) {
    if (!::IsWindowEnabled(Hwnd())) return;  // a dialog of ours is open
    switch (key) {
        case ManagerKey::Dashboard:
            // Entering the dashboard gives it the keyboard; on it already, the
            // keyboard comes back from wherever it went.
            if (pageControl_->ActivePage() != dashboardPageIndex_) {
                pageControl_->SelectByUser(dashboardPageIndex_);
            } else {
                FocusDashboard();
            }
            break;
        case ManagerKey::PreviousTab: pageControl_->HandleSwitchKey(VK_PRIOR, true, false); break;
        case ManagerKey::NextTab: pageControl_->HandleSwitchKey(VK_NEXT, true, false); break;
    }
}

bool TMainForm::OnShortcut(const KeyPress& press) {
    if (!::IsWindowEnabled(Hwnd()) || ::GetActiveWindow() != Hwnd()) return false;  // a dialog is open
    if (press.control && !press.alt && press.key == 'N') {
        AddSessionClick();
        return true;
    }
    // The tabs, from anywhere in the program (in a session, its viewer has
    // the keys: the program's own Ctrl+Alt keys lead out of it).
    if (press.control && !press.alt && pageControl_->HandleSwitchKey(press.key, true, press.shift)) return true;
    if (press.control && !press.alt && press.key == 'F') {
        pageControl_->SetActivePage(dashboardPageIndex_);
        dashboardPage_->FocusSearch(u"");
        return true;
    }
    return false;
}

bool TMainForm::OnKeyboardMessage(UINT message, WPARAM wParam) {
    switch (message) {
        case kManagerKeyMessage:
            ManagerKeyPressed(static_cast<ManagerKey>(wParam));
            return true;
        case kFocusDashboardMessage:
            if (KeyboardOutOfPlace()) {
                if (pageControl_->ActivePage() == dashboardPageIndex_) {
                    FocusDashboard();
                } else if (WallActive()) {
                    FocusWall();
                } else {
                    ::SetFocus(pageControl_->Hwnd());
                }
            }
            return true;
        default: return false;
    }
}

void TMainForm::FocusDashboard() {
    TakeKeyboardBack();
    const HWND focus = ::GetFocus();
    // The search box and the cards are the dashboard's; keep what is there.
    if (focus && ::IsChild(dashboardPage_->Hwnd(), focus) && IsOwnWindow(focus)) return;
    ::SetFocus(Dashboard().Hwnd());
}

void TMainForm::TakeKeyboardBack() {
    // A viewer's thread may hold the keyboard with an input state of its
    // own: the program's window comes to the front again. (Windows bounds
    // what that asks of the viewer's thread: a hung one does not hold it.)
    KeepInputFromHungViewer();
    const HWND focus = ForegroundInputState().focus;
    if (focus && !IsOwnWindow(focus) && InForeground()) ::SetForegroundWindow(Hwnd());
}

void TMainForm::FocusActiveViewer() {
    TabSheet* sheet = SheetOfPage(pageControl_->ActivePage());
    if (sheet && sheet->ViewerWindow() && TabSheetList::Instance().Get(sheet->SessionName()) == sheet) {
        sheet->FocusViewer();
        // A viewer may hook the keyboard when it gets it: ours goes first again.
        if (InForeground()) InstallKeyHook();
    }
}

MenuItem TMainForm::ManagerKeyItem(std::u16string_view caption, ManagerKey key) {
    return MenuItem{std::u16string(caption) + u"\t" + ManagerKeyText(key), [this, key] { ManagerKeyPressed(key); }, {}};
}
