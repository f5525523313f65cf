#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dashboard/SessionEditorFields.h"
#include "storage/SessionSettings.h"
#include "ui/Form.h"

// Shown when the configuration file is encrypted but no master password was
// given at start-up: a save would write a plain section among encrypted ones.
inline constexpr std::u16string_view kEncryptedWithoutPasswordMessage =
    u"The configuration file is encrypted. Restart the program and enter the master password to change sessions.";

// Throws AppError with the message above while the file is encrypted and no
// master password was given: the editor is refused before it opens, not after
// the user has typed a whole session, and so is setting a password.
void RefuseChangesWhileLocked(const std::u16string& masterPassword);

// The session editor: creates a session, or changes a stored one after
// LoadFrom. Created for one modal run; Save writes the session to the
// configuration file and closes with OK, Cancel closes without writing.
class TAddCard : public Form {
public:
    // masterPassword: the password the session is saved under (empty when
    // none is set).
    TAddCard(HWND owner, std::u16string masterPassword);
    ~TAddCard() override;

    // Prepares the dialog for editing a card's record: shows its values and
    // locks the name. Save then writes the fields the user changed onto the
    // session as the file holds it (another copy of the program may have
    // saved it meanwhile) and copies what it stored into the record, which
    // must outlive the dialog's modal run.
    void LoadFrom(SessionSettings* cardSettings);
    // Prepares a new session from a copy of another's settings: every field
    // shows its value, the name (free to change) included.
    void LoadCopy(const SessionSettings& copy);
    // The name as typed.
    std::u16string GetSessionName() const;
    // The section Save wrote: the typed name, or the stored spelling of the
    // session it replaced. Empty until a save.
    const std::u16string& SavedSessionName() const { return savedName_; }

    const std::u16string& MasterPassword() const { return masterPassword_; }
    SessionSettings* EditedSettings() const { return editedSettings_; }

    // The controls' state, and setting it (the row switch and the plug-in
    // combo follow the radio buttons and the check box as their clicks do).
    EditorValues ReadControls() const;
    void WriteControls(const EditorValues& values);

    // Where the header picture is drawn, in device pixels of the client area.
    Rect Image1Bounds() const;

    Control* Label11 = nullptr;
    Control* Panel2 = nullptr;
    Control* rbDirect = nullptr;
    Control* rbRepeater = nullptr;
    Control* Panel1 = nullptr;
    Control* CustomName = nullptr;
    Control* lblNameProblem = nullptr;  // why a typed name cannot be stored; hidden while there is nothing to say
    Control* HostPort = nullptr;
    Control* lblHostProblem = nullptr;  // why the viewer could not connect to the host; hidden while nothing is wrong
    Control* IDNumber = nullptr;
    Control* lblIdProblem = nullptr;
    Control* RepeaterPort = nullptr;
    Control* lblRepeaterProblem = nullptr;
    Control* EncryptionRow = nullptr;
    Control* UseEncryption = nullptr;
    Control* Encryptions = nullptr;
    Control* User = nullptr;
    Control* lblUserProblem = nullptr;
    Control* Password = nullptr;
    Control* Encoders = nullptr;
    Control* ViewOnly = nullptr;
    Control* CursorRow = nullptr;
    Control* rbLocalCursor = nullptr;
    Control* rbRemoteCursor = nullptr;
    Control* rbHideCursor = nullptr;
    Control* DisableClipboard = nullptr;
    Control* AlternativeKeybaord = nullptr;
    Control* CheckVncPort = nullptr;
    Control* StaticText1 = nullptr;
    Control* Notification = nullptr;
    Control* NavPanel = nullptr;
    Control* BackButton = nullptr;
    Control* Save = nullptr;

    void rbDirectClick();
    void rbRepeaterClick();
    void UseEncryptionClick();
    void BackButtonClick();
    // Leaves the dialog open with the reason under each field that cannot
    // be saved as it is (FindEditorProblems). Throws AppError, leaving the
    // dialog open, when the file cannot take the session.
    void SaveClick();

protected:
    void PaintBackground(HDC dc, const RECT& client) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND FirstFocus() const override;

private:
    void BuildControls();
    Control& AddProblemLabel();
    // Shows a reason in the label under a field, or hides the label when
    // there is none.
    void ShowProblem(Control& label, const Control& field, const std::optional<std::u16string>& problem);
    // Once a reason is shown under a field it follows the typing, so it goes
    // away as soon as the field is fixed.
    void FollowTyping(Control& field, Control& label, std::function<std::optional<std::u16string>()> check);
    // Grows the form, never below its designed height, until every row
    // stands above the buttons, and shrinks it back once the reasons go.
    void FitHeightToRows();
    // Save of a stored session's edit: asks about the fields another copy
    // changed too, and about a session another copy removed. False when
    // the user goes back to the editor.
    bool SaveEdit(const std::u16string& section);

    std::u16string masterPassword_;
    SessionSettings* editedSettings_ = nullptr;
    SessionSettings started_;  // what the controls showed when an edit began
    std::u16string savedName_;
};
