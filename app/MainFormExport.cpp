// The main window's export: a card's session (its menu's "Export…") or
// every session the dashboard shows (the side panel's "Export…"), written as
// .vnc files or the session table; the dashboard's notice says how it went.

#include "app/ExportDialog.h"
#include "app/SessionExport.h"
#include "app/uMainForm.h"
#include "common/AppError.h"
#include "common/WinString.h"
#include "dashboard/DashboardView.h"
#include "storage/Settingsmanager.h"

namespace {

// 1 gives "1 session"; 0 and 3 give "0 sessions" and "3 sessions".
std::u16string Count(std::size_t count, std::u16string_view one, std::u16string_view many) {
    std::u16string text = ToU16(std::to_wstring(count));
    text += u' ';
    text += count == 1 ? one : many;
    return text;
}

// With two sessions written and one left out, the notice reads "2 sessions exported to ...",
// followed by "1 repeater session was left out" and the reason.
std::u16string ExportedNotice(const ExportOutcome& outcome, const std::wstring& target) {
    std::u16string text = Count(outcome.written, u"session", u"sessions");
    text += u" exported to ";
    text += ToU16(target);
    text += u'.';
    if (!outcome.leftOut.empty()) {
        text += u' ';
        text += Count(outcome.leftOut.size(), u"repeater session was", u"repeater sessions were");
        text += u" left out: the table has no place for a repeater; export them as .vnc files.";
    }
    return text;
}

}  // namespace

// Both callbacks hold a bare this, so they must not be called after the form is gone. The side
// panel must already exist when this runs.
void TMainForm::HookExport() {
    sidePanel_->onExportClick = [this] { ExportClick(); };
    Dashboard().onExportSession = [this](const std::u16string& name) { ExportSessionClick(name); };
}

void TMainForm::ExportClick() { ExportWithDialog(Dashboard().ShownSessionNames(), u"Sessions"); }

void TMainForm::ExportSessionClick(const std::u16string& name) { ExportWithDialog({name}, name); }

// Both entry points meet here. The steps run from the dialog through the password question to the
// writing, and stopping at either of the first two leaves nothing written.
void TMainForm::ExportWithDialog(const std::vector<std::u16string>& names, const std::u16string& suggestedName) {
    if (names.empty()) {
        ShowViewerNotice(u"There are no sessions to export.");
        return;
    }
    // This call is outside the try block of ExportSessions, so an AppError from the dialog goes to
    // the caller instead of becoming a notice.
    const std::optional<ExportChoice> choice = ChooseExportTarget(Hwnd(), suggestedName, names.size() > 1);
    if (!choice) return;
    // Answering no gives up the export altogether; it does not go on without the passwords.
    if (choice->includePasswords &&
        !AskYesNo(Hwnd(), u"The passwords will be written in a form anyone who gets the file can read. "
                          u"Export them with the sessions?")) {
        return;
    }
    ExportSessions(names, *choice);
}

// Loads every session before writing the first, so one that cannot be loaded stops the export with
// no file begun. The list must not be empty, since the single-file branch takes the front element;
// ExportWithDialog sees to that.
void TMainForm::ExportSessions(const std::vector<std::u16string>& names, const ExportChoice& choice) {
    try {
        // The sessions as stored, decrypted with the master password; the
        // master password itself goes nowhere.
        SettingsManager store;
        std::vector<SessionSettings> sessions;
        sessions.reserve(names.size());
        for (const std::u16string& name : names) {
            // Passwords are asked of the store only when they are to be written.
            const auto password =
                choice.includePasswords ? SettingsManager::SessionPassword::Load : SettingsManager::SessionPassword::Skip;
            if (!store.LoadSession(name, MasterPassword, password)) {
                throw AppError(std::u16string(kChangedByAnotherCopyMessage));
            }
            sessions.push_back(store.Settings());
            // The exported session carries the name the caller asked for, whatever spelling the
            // store filled in.
            sessions.back().name = name;
        }
        ExportOutcome outcome;
        if (choice.form == ExportForm::Table) {
            // The table is tested first because it takes any number of sessions in one file. For
            // .vnc files, a chosen folder or more than one session means a file each; otherwise
            // the path is the file itself.
            outcome = ExportTable(sessions, choice.path, choice.includePasswords);
        } else if (choice.folder || sessions.size() > 1) {
            outcome = ExportVncFolder(sessions, choice.path, choice.includePasswords);
        } else {
            outcome = ExportVncFile(sessions.front(), choice.path, choice.includePasswords);
        }
        ShowViewerNotice(ExportedNotice(outcome, choice.path));
    } catch (const AppError& error) {
        // An AppError from loading or writing ends as a notice in place of the success text; other
        // exceptions pass through.
        ShowViewerNotice(error.Message());
    }
}
