// The main window's import: files chosen in a dialog, dropped on the
// dashboard or named on the command line are parsed, previewed, and saved
// together in one write; the dashboard then offers to undo the whole import.

// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on

#include <memory>
#include <unordered_map>

#include "app/uMainForm.h"
#include "common/AppError.h"
#include "common/UniqueHandle.h"
#include "common/WinString.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "dashboard/uAddCard.h"
#include "dashboard/uImportPreview.h"
#include "import/ImportParsers.h"
#include "storage/CaseFold.h"
#include "storage/ConfigFile.h"
#include "storage/ConfigLayout.h"
#include "storage/Settingsmanager.h"
#include "viewer/Tabsheetlist.h"

namespace {

// Larger files are no session lists: a table of 10 000 sessions is about a megabyte.
constexpr LONGLONG kLargestImportFile = 64LL * 1024 * 1024;

// Returns the whole file as raw bytes; an empty file gives an empty string. Every failure is
// thrown as an AppError naming the full path, and ImportFiles does not catch it, so one unreadable
// file ends the import before the preview opens.
std::string ReadImportBytes(const std::wstring& path) {
    const auto failed = [&](DWORD error) {
        return AppError(u"Unable to read " + ToU16(path) + u": " + WindowsErrorText(error));
    };
    // Sharing for writing lets a list that another program still holds open be read. The size may
    // therefore change while the read goes on.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw failed(::GetLastError());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) throw failed(::GetLastError());
    // Checked before the buffer is allocated. The limit also keeps the byte count passed to
    // ReadFile well inside a DWORD.
    if (size.QuadPart > kLargestImportFile) {
        throw AppError(u"Unable to read " + ToU16(path) + u": the file is too large for a list of sessions.");
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr)) {
            throw failed(::GetLastError());
        }
        // No bytes before the expected end means the file shrank after its size was taken; the
        // resize below then cuts off the unread zeros. A file that grew is read only up to its
        // first size.
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

// Accepts both separators: C:\lists\a.csv gives a.csv, and a path without a separator comes back
// whole.
std::u16string FileNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return ToU16(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

// The stored session names, read once: the preview asks for every row again
// after each change, and a file may hold thousands.
StoredNameLookup StoredNames() {
    auto names = std::make_shared<std::unordered_map<std::u16string, std::u16string>>();
    for (std::u16string& name : SettingsManager().ReadSections()) {
        if (IsReservedSectionName(name)) continue;
        // The key ignores surrounding blanks and letter case, while the value keeps the file's
        // spelling. When two names fold to the same key, the first one stays.
        names->try_emplace(FoldedKey(TrimIniBlanks(name)), std::move(name));
    }
    // The lookup shares ownership of the map, so it stays valid after this function returns. It is
    // a snapshot: names saved later are not in it.
    return [names](std::u16string_view name) -> std::optional<std::u16string> {
        const auto found = names->find(FoldedKey(TrimIniBlanks(name)));
        if (found == names->end()) return std::nullopt;
        return found->second;
    };
}

}  // namespace

void TMainForm::HookImport() {
    sidePanel_->onImportClick = [this] { ImportClick(); };
    Dashboard().onFilesDropped = [this](const std::vector<std::wstring>& paths) { ImportFiles(paths); };
    Dashboard().AcceptDroppedFiles();
}

void TMainForm::ImportClick() {
    // The dialog reads this buffer as well as filling it: the leading zero means no file name is
    // suggested. The size leaves room for many names chosen at once.
    std::wstring buffer(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Hwnd();
    dialog.lpstrFilter =
        L"Sessions (*.vnc, *.remmina, *.csv, *.txt)\0*.vnc;*.remmina;*.csv;*.txt\0"
        L"VNC connection files (*.vnc)\0*.vnc\0"
        L"Remmina connection files (*.remmina)\0*.remmina\0"
        L"Session tables, semicolon-separated (*.csv)\0*.csv\0"
        L"Lists of servers (*.txt)\0*.txt\0"
        L"All files (*.*)\0*.*\0";
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrTitle = L"Import sessions";
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY;
    if (!::GetOpenFileNameW(&dialog)) return;
    // One file: its path. Several: the folder, then each name, each ended by a zero.
    std::vector<std::wstring> parts;
    for (const wchar_t* part = buffer.c_str(); *part; part += ::lstrlenW(part) + 1) parts.emplace_back(part);
    std::vector<std::wstring> paths;
    if (parts.size() == 1) {
        paths = parts;
    } else {
        for (std::size_t i = 1; i < parts.size(); ++i) paths.push_back(parts[0] + L"\\" + parts[i]);
    }
    ImportFiles(paths);
}

// Collects the sessions of all files, in the order of the paths, into one result for a single
// preview. Nothing is stored or shown on the dashboard until the user accepts that preview.
void TMainForm::ImportFiles(const std::vector<std::wstring>& paths) {
    if (paths.empty()) return;
    RefuseWhileLocked();
    ImportResult found;
    for (const std::wstring& path : paths) {
        ImportResult one = ParseImportFile(FileNameOf(path), ReadImportBytes(path));
        for (ImportedSession& session : one.sessions) found.sessions.push_back(std::move(session));
        for (SkippedEntry& entry : one.skipped) {
            // With a single file the preview's title already names it; with several, each skipped
            // entry has to say where it came from.
            if (paths.size() > 1) entry.reason = FileNameOf(path) + u": " + entry.reason;
            found.skipped.push_back(std::move(entry));
        }
    }
    const std::u16string title =
        paths.size() == 1 ? FileNameOf(paths.front()) : std::u16string(u"The ") + ToU16(std::to_wstring(paths.size())) + u" files";
    TImportPreview preview(Hwnd(), title, std::move(found), StoredNames());
    if (preview.ShowModal() != ModalResult::Ok) return;
    CommitImport(preview.Rows());
}

// Saves first and touches the cards only afterwards, so a save that throws leaves the dashboard as
// it was.
void TMainForm::CommitImport(const std::vector<PlannedRow>& rows) {
    std::vector<SettingsManager::SessionToSave> toSave;
    for (const PlannedRow& row : rows) {
        // A row without a target name is left out of the import.
        if (row.targetName.empty()) continue;
        // The flag is true only when the row matched a stored session and still targets exactly
        // that name. A row that matched Office but targets Office 2 gets false.
        SettingsManager::SessionToSave session{row.session.settings, row.storedName && row.targetName == *row.storedName};
        session.settings.name = row.targetName;
        toSave.push_back(std::move(session));
    }
    if (toSave.empty()) return;
    // Shared because the undo offer outlives this call and needs the record of what was added and
    // replaced.
    auto saved = std::make_shared<SettingsManager::SavedSessions>(SettingsManager().SaveSessions(toSave, MasterPassword));
    for (const SettingsManager::SessionToSave& session : toSave) {
        const std::u16string& name = session.settings.name;
        if (TfrmCard* existing = CardList::Instance().Find(name)) {
            existing->LoadSettings(session.settings);
            // The card has just received the complete imported settings, so nothing remains to be
            // loaded later.
            existing->passwordLoaded = true;
        } else {
            CreateCard(name, session.settings, true);
        }
    }
    Dashboard().Realign();
    Dashboard().PrepareSearchSoon();
    Dashboard().OfferUndo(ImportedNotice(toSave.size()), [this, saved] { UndoImport(*saved); });
}

// Restores the file first, then brings the cards in line with it: cards of added sessions go, and
// those of replaced sessions get their earlier settings back from the store.
void TMainForm::UndoImport(const SettingsManager::SavedSessions& saved) {
    SettingsManager store;
    store.UndoSaveSessions(saved, MasterPassword);
    std::vector<TfrmCard*> added;
    for (const std::u16string& name : saved.added) {
        TfrmCard* card = CardList::Instance().Find(name);
        if (!card) continue;
        // A viewer shown inside the card must return to its tab before the card is removed.
        if (card->InPreview()) ReturnPreview(name);
        added.push_back(card);
    }
    // The dashboard lets go of the cards while the pointers are still valid; the list removes them
    // only after that.
    Dashboard().HideCards(added);
    for (TfrmCard* card : added) CardList::Instance().Remove(card->SessionName());
    for (const SettingsManager::RemovedSession& old : saved.replaced) {
        TfrmCard* card = CardList::Instance().Find(old.name);
        if (!card || !store.LoadCard(old.name, MasterPassword)) continue;
        card->LoadSettings(store.Settings());
        // Only the card's part was read back, unlike after the import itself, so the rest has to
        // be loaded again when it is wanted.
        card->passwordLoaded = false;
    }
    Dashboard().Realign();
}
