#pragma once

// The export's save dialog: the file types "VNC connection file (*.vnc)" and
// "Session table (*.csv)" and the check box "Include passwords" (off). For
// several sessions as .vnc files a folder is asked for next: each session
// gets a file of its own there. The calling thread has COM started.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "app/SessionExport.h"

struct ExportChoice {
    std::wstring path;  // the file, or the folder for several .vnc files
    ExportForm form = ExportForm::Table;
    bool includePasswords = false;
    bool folder = false;  // path names a folder
};

// Nothing when the user cancels. `suggestedName` fills the file name box.
std::optional<ExportChoice> ChooseExportTarget(HWND owner, const std::u16string& suggestedName, bool severalSessions);

// Tests choose instead of the dialogs: the chooser gets what the dialog
// would be shown with. An empty chooser brings the dialogs back.
using ExportChooser = std::function<std::optional<ExportChoice>(const std::u16string& suggestedName, bool severalSessions)>;
void SetExportChooserForTesting(ExportChooser chooser);
