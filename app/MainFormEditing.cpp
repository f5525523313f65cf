// The main window's editing flows: a new session, a copy of one, the
// master password set or changed; each refused while the file's sessions
// are locked under a password the program does not hold.

#include <windows.h>

#include "app/uMainForm.h"
#include "dashboard/Cardlist.h"
#include "dashboard/SessionEditorFields.h"
#include "dashboard/uAddCard.h"
#include "storage/DlgPasswordBox.h"
#include "storage/Settingsmanager.h"
#include "ui/Application.h"

void TMainForm::RefuseWhileLocked() const {
    // After a cancelled start-up prompt the sessions in the file are
    // encrypted under a password the program does not hold: a save or a
    // re-key now would destroy them.
    RefuseChangesWhileLocked(MasterPassword);
}

void TMainForm::btnPaswordClick() {
    RefuseWhileLocked();
    if (MasterPassword.empty()) {
        TPasswordDialog dialog(Hwnd(), pmSet);
        if (dialog.ShowModal() != ModalResult::Ok) return;
        // The password counts only once every section carries it.
        const bool rekeyed = SettingsManager().ChangePassword(dialog.NewPassword(), u"");
        MasterPassword = dialog.NewPassword();
        if (!rekeyed) ShowMessage(Hwnd(), std::u16string(kPasswordForLaterSessions));
        return;
    }
    TPasswordDialog dialog(Hwnd(), pmChange);
    if (dialog.ShowModal() != ModalResult::Ok) return;
    if (dialog.OldPassword() != MasterPassword) {
        ShowMessage(Hwnd(), u"Incorrect password");
        return;
    }
    const bool rekeyed = SettingsManager().ChangePassword(dialog.NewPassword(), MasterPassword);
    MasterPassword = dialog.NewPassword();
    if (!rekeyed) ShowMessage(Hwnd(), std::u16string(kPasswordForLaterSessions));
}

void TMainForm::AddSessionClick() {
    RefuseWhileLocked();  // before the user types a whole session in vain
    TAddCard editor(Hwnd(), MasterPassword);
    if (editor.ShowModal() != ModalResult::Ok) return;
    ShowSavedSession(editor.SavedSessionName());
}

void TMainForm::DuplicateSession(const std::u16string& name) {
    RefuseWhileLocked();
    SettingsManager store;
    if (!store.LoadSession(name, MasterPassword)) return;
    SessionSettings copy = store.Settings();
    copy.name = CopyName(name, [&](std::u16string_view candidate) { return store.StoredSessionName(candidate).has_value(); });
    TAddCard editor(Hwnd(), MasterPassword);
    editor.LoadCopy(copy);
    if (editor.ShowModal() != ModalResult::Ok) return;
    ShowSavedSession(editor.SavedSessionName());
}

void TMainForm::ShowSavedSession(const std::u16string& savedName) {
    SettingsManager store;
    // The card goes by the name as the file spells it, as at the next start.
    const std::u16string name = store.StoredSessionName(savedName).value_or(savedName);
    if (!store.LoadSession(name, MasterPassword)) return;
    if (TfrmCard* existing = CardList::Instance().Find(name)) {
        // The user chose to replace a stored session: its card shows the new values.
        existing->LoadSettings(store.Settings());
        existing->passwordLoaded = true;
        return;
    }
    CreateCard(name, store.Settings(), true);
    Dashboard().Realign();
    Dashboard().SetFocusedItem(static_cast<int>(Dashboard().FlowCount()));  // the new card
}
