#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "ui/Form.h"

// What the master-password dialog is opened for.
enum PasswordDialogMode { pmChange = 0, pmSet = 1, pmEnter = 2 };

// Whether OK may be pressed: at start-up (pmEnter) always; when setting or
// changing, once both new-password texts are equal (letter case counts) and
// not empty. The old password plays no part.
bool PasswordDialogAccepts(PasswordDialogMode mode, std::u16string_view newPassword,
                           std::u16string_view newPasswordAgain);

// The master-password dialog: asks for the password at start-up, for a first
// password, or for the old and a new one. Created for one modal run; the
// caller reads NewPassword() and OldPassword() after OK.
class TPasswordDialog : public Form {
public:
    TPasswordDialog(HWND owner, PasswordDialogMode mode);
    ~TPasswordDialog() override;

    // The texts taken when OK was pressed; OldPassword() is empty unless the
    // old-password edit was shown.
    const std::u16string& NewPassword() const { return newPassword_; }
    const std::u16string& OldPassword() const { return oldPassword_; }
    PasswordDialogMode Mode() const { return mode_; }

    Control* EditOldPass = nullptr;
    Control* EditNewPass = nullptr;
    Control* EditNewPass2 = nullptr;
    Control* InfoText = nullptr;
    Control* Panel1 = nullptr;
    Control* ButtonOK = nullptr;
    Control* Button2 = nullptr;

    void EditNewPassChange();
    void ButtonOKClick();
    void Button2Click();

protected:
    HWND FirstFocus() const override;

private:
    void ApplyMode();
    void FitToVisibleControls();

    PasswordDialogMode mode_;
    std::u16string newPassword_;
    std::u16string oldPassword_;
};
