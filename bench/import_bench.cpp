// Times an import of a 10 000-row session table through the main window:
// parsing, the preview shown, the commit (one write of the file and the
// cards), and its undo. Prints the figures; asserts nothing.
//
//   import_bench <folder> <plain|encrypted>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/uMainForm.h"
#include "dashboard/DashboardView.h"
#include "dashboard/uImportPreview.h"
#include "import/ImportParsers.h"
#include "storage/ConfigLocation.h"
#include "storage/DlgPasswordBox.h"
#include "storage/Settingsmanager.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "ui/StyleManager.h"

namespace {

constexpr int kRows = 10000;
constexpr std::u16string_view kPassword = u"bench master password";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::string Table() {
    std::string file = "Name;Hostname;Port;Protocol;Username;Password;Description\r\n";
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        file += "Server " + n + ";10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                std::to_string(i % 256) + ";" + std::to_string(5900 + i % 3) + ";VNC;user" + n + ";pw" + n +
                ";imported row " + n + "\r\n";
    }
    return file;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "import_bench <folder> <plain|encrypted>\n");
        return 2;
    }
    SetConfigFolderForTesting(argv[1]);
    // Any other word counts as plain.
    const bool encrypted = std::wstring(argv[2]) == L"encrypted";
    const std::u16string password = encrypted ? std::u16string(kPassword) : std::u16string();
    {
        SettingsManager store;  // one stored session, under the password when encrypted
        store.Settings().host = u"kept.example";
        // Saved under the same password that the hook below types into the prompt.
        store.SaveSession(u"Kept", password);
    }
    const std::wstring tablePath = std::wstring(argv[1]) + L"\\sessions.csv";
    const std::string table = Table();
    {
        // CREATE_ALWAYS replaces the table of an earlier run in the same folder.
        HANDLE file = ::CreateFileW(tablePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ::WriteFile(file, table.data(), static_cast<DWORD>(table.size()), &written, nullptr);
        ::CloseHandle(file);
    }

    // The clock starts after the table is written, and the parser gets the text from memory, so no
    // disk access of this function counts as parsing.
    const Clock::time_point parseStart = Clock::now();
    const ImportResult parsed = ParseImportFile(u"sessions.csv", table);
    const double parseSeconds = Seconds(parseStart, Clock::now());

    // The store alone: one write of every session, and its undo.
    std::vector<SettingsManager::SessionToSave> toSave;
    // Copied before the clock starts, so the save figure holds only the store's work.
    for (const ImportedSession& session : parsed.sessions) toSave.push_back({session.settings, false});
    const Clock::time_point saveStart = Clock::now();
    const SettingsManager::SavedSessions saved = SettingsManager().SaveSessions(toSave, password);
    const Clock::time_point saveEnd = Clock::now();
    // The undo works from the record that the save returned, so a second SettingsManager can do
    // it. It runs before the main window exists, so that the import below does not start with
    // these rows already stored.
    SettingsManager().UndoSaveSessions(saved, password);
    std::printf("store alone (%s): save of %zu sessions in one write %.3f s, its undo %.3f s\n",
                encrypted ? "encrypted" : "plain", toSave.size(), Seconds(saveStart, saveEnd), Seconds(saveEnd, Clock::now()));

    GdiPlusSession gdiPlus;
    StartUiDispatcher();
    StyleManager::Instance().TrySetStyle(u"Windows10 Blue");
    Clock::time_point importStart, previewShown, importPressed;
    // Stands in for the user at each modal form. A password prompt is answered and left; any other
    // form must be the import preview, as the reference cast throws std::bad_cast otherwise. The
    // hook writes to locals of this function by reference, so it has to be removed before they go.
    Form::SetModalHookForTesting([&](Form& form) {
        if (auto* prompt = dynamic_cast<TPasswordDialog*>(&form)) {
            prompt->EditNewPass->SetText(kPassword);
            prompt->ButtonOK->Click();
            return;
        }
        previewShown = Clock::now();
        // Taken right before the click, so the commit figure leaves out parsing and building the
        // preview.
        importPressed = Clock::now();
        dynamic_cast<TImportPreview&>(form).ImportButton->Click();
    });
    // These outlive the block below, because the figures are printed after the window is
    // destroyed.
    double commitSeconds = 0;
    double undoSeconds = 0;
    std::size_t cards = 0;
    {
        TMainForm form;
        form.Show();
        // Started after Show, so creating and showing the window is not counted.
        importStart = Clock::now();
        // The hook presses the import button while this call runs, so the commit is timed to its
        // return rather than to the end of the click.
        form.ImportFiles({tablePath});
        const Clock::time_point committed = Clock::now();
        commitSeconds = Seconds(importPressed, committed);
        // Read before the undo, which takes the imported cards away again.
        cards = form.Dashboard().FlowCount();
        const Clock::time_point undoStart = Clock::now();
        form.Dashboard().Undo();
        undoSeconds = Seconds(undoStart, Clock::now());
    }
    // Cleared once the form is gone and no modal form of it can still need an answer.
    Form::SetModalHookForTesting(nullptr);
    StopUiDispatcher();
    std::printf("import of %d rows (%s): parse %.3f s (%zu sessions), preview shown %.3f s after the import began, "
                "commit (one write and the cards) %.3f s, %zu cards, undo %.3f s\n",
                kRows, encrypted ? "encrypted" : "plain", parseSeconds, parsed.sessions.size(),
                Seconds(importStart, previewShown), commitSeconds, cards, undoSeconds);
    return 0;
}
