/*
 * Runs one password form in three modes and hands the typed texts back after OK. The constructor
 * creates every control whatever the mode and wires the handlers; ApplyMode then hides and labels
 * controls, and FitToVisibleControls sizes the window to what is left, so the two must run in that
 * order. Each change in a new-password edit asks PasswordDialogAccepts whether OK is enabled, and
 * OK copies the texts into members before it ends the modal run.
 */
#include "storage/DlgPasswordBox.h"

#include <string>

#include "common/WinString.h"

namespace {

constexpr int kEditWidth = 469;
constexpr int kEditHeight = 25;
constexpr int kSideMargin = 24;
// 24 + 469 + 24 = 517, so an edit aligned to the top with its side margins comes out exactly
// kEditWidth wide.
constexpr int kClientWidth = kSideMargin + kEditWidth + kSideMargin;
constexpr Size kButtonSize{128, 35};

constexpr std::u16string_view kChangeInfo = u"Enter the old and new password to change.";
constexpr std::u16string_view kSetInfo =
    u"After setting a password the ini file is encrypted, the file can't be unencrypted without the proper password.";

Placement EditPlacement() {
    return Placement{Align::Top, Rect::FromSize(0, 0, kEditWidth, kEditHeight),
                     Margins{kSideMargin, 16, kSideMargin, 4}, true};
}

Placement ButtonPlacement() {
    return Placement{Align::Right, Rect::FromSize(0, 0, kButtonSize.width, kButtonSize.height),
                     Margins{kSideMargin, 16, kSideMargin, 8}, true};
}

}  // namespace

bool PasswordDialogAccepts(PasswordDialogMode mode, std::u16string_view newPassword,
                           std::u16string_view newPasswordAgain) {
    if (mode == pmEnter) return true;
    // The test for empty is needed on its own, since two empty texts are equal.
    return !newPassword.empty() && newPassword == newPasswordAgain;
}

TPasswordDialog::TPasswordDialog(HWND owner, PasswordDialogMode mode) : mode_(mode) {
    const FontSpec font{L"Segoe UI", 14, false};
    CreateForm(owner, u"ZeltoVNC Manager", Size{kClientWidth, 200}, font);

    EditOldPass = &AddControl(ControlKind::PasswordEdit);
    EditNewPass = &AddControl(ControlKind::PasswordEdit);
    EditNewPass2 = &AddControl(ControlKind::PasswordEdit);
    const std::pair<Control*, std::u16string_view> edits[] = {
        {EditOldPass, u"Old password"}, {EditNewPass, u"New password"}, {EditNewPass2, u"New password again"}};
    for (const auto& [edit, hint] : edits) {
        edit->placement = EditPlacement();
        edit->SetCueBanner(hint);
    }

    InfoText = &AddControl(ControlKind::StaticText, nullptr, kSetInfo);
    InfoText->placement =
        Placement{Align::Top, Rect::FromSize(0, 0, kEditWidth, 19), Margins{kSideMargin, 16, kSideMargin, 8}, true};

    Panel1 = &AddControl(ControlKind::Panel);
    // The panel has no margins of its own; its height of 16 + 35 + 8 = 59 is the button's height
    // plus the button's top and bottom margins.
    Panel1->placement = Placement{Align::Top,
                                  Rect::FromSize(0, 0, kClientWidth, 16 + kButtonSize.height + 8), NoMargins(), false};
    ButtonOK = &AddControl(ControlKind::PushButton, Panel1);
    ButtonOK->placement = ButtonPlacement();
    Button2 = &AddControl(ControlKind::PushButton, Panel1, u"Cancel");
    Button2->placement = ButtonPlacement();
    SetDefaultButton(ButtonOK);

    EditNewPass->onChange = [this] { EditNewPassChange(); };
    EditNewPass2->onChange = [this] { EditNewPassChange(); };
    ButtonOK->onClick = [this] { ButtonOKClick(); };
    Button2->onClick = [this] { Button2Click(); };

    // Must come before ApplyMode, which enables the button again for pmEnter; in the other modes
    // it stays off until EditNewPassChange finds two matching texts.
    ButtonOK->SetEnabled(false);
    ApplyMode();
    FitToVisibleControls();
}

TPasswordDialog::~TPasswordDialog() = default;

void TPasswordDialog::ApplyMode() {
    switch (mode_) {
        case pmChange:
            ButtonOK->SetText(u"Change password");
            InfoText->SetText(kChangeInfo);
            break;
        case pmSet:
            EditOldPass->SetVisible(false);
            ButtonOK->SetText(u"Set password");
            InfoText->SetText(kSetInfo);
            break;
        case pmEnter:
            EditOldPass->SetVisible(false);
            // With both other edits hidden, the password to open the file is typed into
            // EditNewPass, so the caller finds it in NewPassword().
            EditNewPass2->SetVisible(false);
            InfoText->SetVisible(false);
            ButtonOK->SetText(u"Enter password");
            ButtonOK->SetEnabled(true);
            break;
    }
}

void TPasswordDialog::FitToVisibleControls() {
    // The wrapped height depends on the text ApplyMode chose, and the form's height below is
    // summed from the placements, so this one is updated first.
    InfoText->placement.design =
        Rect::FromSize(0, 0, kEditWidth, WrappedTextHeightAt96(*InfoText, Scale(kEditWidth)));
    SetClientSizeAt96(Size{kClientWidth, DesignHeightOfAlignedControls()});

    // The prompt stands on its own: centred on the screen that holds it.
    RECT frame;
    ::GetWindowRect(Hwnd(), &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(Hwnd(), MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& work = monitor.rcWork;
    // The work area is in screen coordinates and may not start at 0: a 600 wide window on a work
    // area from 1920 to 3840 goes to 1920 + (1920 - 600) / 2 = 2580.
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    ::SetWindowPos(Hwnd(), nullptr, work.left + ((work.right - work.left) - width) / 2,
                   work.top + ((work.bottom - work.top) - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Relayout();
}

void TPasswordDialog::EditNewPassChange() {
    ButtonOK->SetEnabled(PasswordDialogAccepts(mode_, EditNewPass->Text(), EditNewPass2->Text()));
}

void TPasswordDialog::ButtonOKClick() {
    newPassword_ = EditNewPass->Text();
    // Visibility stands for the mode here: ApplyMode leaves the old-password edit shown for
    // pmChange alone.
    oldPassword_ = EditOldPass->Visible() ? EditOldPass->Text() : std::u16string();
    EndModal(ModalResult::Ok);
}

void TPasswordDialog::Button2Click() { EndModal(ModalResult::Cancel); }

HWND TPasswordDialog::FirstFocus() const {
    return EditOldPass->Visible() ? EditOldPass->Hwnd() : EditNewPass->Hwnd();
}
