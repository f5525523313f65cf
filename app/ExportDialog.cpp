/*
 * Asks where and in which form to export, and turns the answers into an ExportChoice. The save
 * dialog comes first; its file type, the typed extension and the check box are read only after it
 * has closed with a path. Several sessions as .vnc files lead on to a second dialog that picks a
 * folder, starting where the first answer pointed. Cancelling either dialog gives nothing, while a
 * failed shell call that the result depends on throws AppError.
 */
#include "app/ExportDialog.h"

// clang-format off
#include <objbase.h>
#include <shobjidl.h>
// clang-format on

#include "app/ShortcutName.h"
#include "common/AppError.h"
#include "common/WinString.h"
#include "storage/CaseFold.h"
#include "vncviewer/ComRef.h"

namespace {

// The shell's dialog objects, named here rather than taken from libuuid
// (whose IID_IAccessible clashes with oleacc's).
constexpr CLSID kFileSaveDialogClass{0xC0B4E2F3, 0xBA21, 0x4773, {0x8D, 0xBA, 0x33, 0x5E, 0xC9, 0x46, 0xEB, 0x8B}};
constexpr CLSID kFileOpenDialogClass{0xDC1C5A9C, 0xE88A, 0x4DDE, {0xA5, 0xA1, 0x60, 0xF8, 0x2A, 0x20, 0xAE, 0xF7}};
constexpr DWORD kIncludePasswordsId = 1;
constexpr UINT kVncType = 1;  // the file types count from 1
constexpr UINT kTableType = 2;

// Empty until a test sets it, and an empty std::function tests false, which is what sends
// ChooseExportTarget to the real dialogs.
ExportChooser& TestChooser() {
    static ExportChooser chooser;
    return chooser;
}

void Check(HRESULT result) {
    if (FAILED(result)) throw AppError(u"The export dialog could not be shown.");
}

// The chosen item's path; nothing when the user cancelled.
std::optional<std::wstring> ShowAndTakePath(IFileDialog& dialog, HWND owner) {
    const HRESULT shown = dialog.Show(owner);
    // A cancel arrives as a failure code, so it must be sorted out before Check, which would
    // report it as an error.
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
    Check(shown);
    ComRef<IShellItem> item;
    Check(dialog.GetResult(item.Out()));
    PWSTR path = nullptr;
    // The shell allocates this string; it is copied into a std::wstring and then freed here. Both
    // callers set FOS_FORCEFILESYSTEM, so that the chosen item has a file system path to give.
    Check(item->GetDisplayName(SIGDN_FILESYSPATH, &path));
    std::wstring result = path;
    ::CoTaskMemFree(path);
    return result;
}

// A path without a separator gives an empty text, which ChooseFolder takes as no starting folder.
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The folder for one file per session, starting at `start`.
std::optional<std::wstring> ChooseFolder(HWND owner, const std::wstring& start) {
    ComRef<IFileOpenDialog> dialog;
    Check(::CoCreateInstance(kFileOpenDialogClass, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IFileOpenDialog),
                             reinterpret_cast<void**>(dialog.Out())));
    FILEOPENDIALOGOPTIONS options = 0;
    Check(dialog->GetOptions(&options));
    // The new flags are added to the dialog's defaults rather than replacing them. FOS_PICKFOLDERS
    // is what makes an open dialog choose folders instead of files.
    Check(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST));
    Check(dialog->SetTitle(L"Choose the folder for the .vnc files, one per session"));
    ComRef<IShellItem> startItem;
    // The starting folder is a convenience: when it cannot be resolved or set, the dialog still
    // opens, so these results do not go through Check.
    if (!start.empty() && SUCCEEDED(::SHCreateItemFromParsingName(start.c_str(), nullptr, __uuidof(IShellItem),
                                                                  reinterpret_cast<void**>(startItem.Out())))) {
        dialog->SetFolder(startItem.Get());
    }
    return ShowAndTakePath(*dialog.Get(), owner);
}

}  // namespace

void SetExportChooserForTesting(ExportChooser chooser) { TestChooser() = std::move(chooser); }

std::optional<ExportChoice> ChooseExportTarget(HWND owner, const std::u16string& suggestedName, bool severalSessions) {
    if (TestChooser()) return TestChooser()(suggestedName, severalSessions);
    ComRef<IFileSaveDialog> dialog;
    Check(::CoCreateInstance(kFileSaveDialogClass, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IFileSaveDialog),
                             reinterpret_cast<void**>(dialog.Out())));
    // The order must match kVncType and kTableType: the first entry is type 1, the second type 2.
    const COMDLG_FILTERSPEC types[] = {{L"VNC connection file (*.vnc)", L"*.vnc"},
                                       {L"Session table (*.csv)", L"*.csv"}};
    Check(dialog->SetFileTypes(2, types));
    // Several sessions go into one table unless the user asks for files.
    Check(dialog->SetFileTypeIndex(severalSessions ? kTableType : kVncType));
    Check(dialog->SetDefaultExtension(severalSessions ? L"csv" : L"vnc"));
    Check(dialog->SetTitle(L"Export sessions"));
    const std::u16string stem = SafeFileName(suggestedName, u"");
    Check(dialog->SetFileName(ToWide(stem).c_str()));
    FILEOPENDIALOGOPTIONS options = 0;
    Check(dialog->GetOptions(&options));
    Check(dialog->SetOptions(options | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST));
    ComRef<IFileDialogCustomize> customize;
    // This is another interface of the same dialog. The check box has to be added before the
    // dialog is shown, and its state is read through the same pointer afterwards.
    Check(dialog->QueryInterface(__uuidof(IFileDialogCustomize), reinterpret_cast<void**>(customize.Out())));
    Check(customize->AddCheckButton(kIncludePasswordsId, L"Include passwords", FALSE));

    const std::optional<std::wstring> path = ShowAndTakePath(*dialog.Get(), owner);
    if (!path) return std::nullopt;
    ExportChoice choice;
    choice.path = *path;
    UINT type = kVncType;
    Check(dialog->GetFileTypeIndex(&type));
    // A name typed with the other extension wins over the type chosen.
    const std::u16string lower = FoldedKey(ToU16(*path));
    // With the .vnc type chosen, "list.csv" still gives a table. A path with neither ending keeps
    // the type chosen in the dialog.
    if (lower.ends_with(u".CSV")) {
        type = kTableType;
    } else if (lower.ends_with(u".VNC")) {
        type = kVncType;
    }
    choice.form = type == kTableType ? ExportForm::Table : ExportForm::VncFiles;
    BOOL checked = FALSE;
    Check(customize->GetCheckButtonState(kIncludePasswordsId, &checked));
    choice.includePasswords = checked != FALSE;
    // Only the folder part of the first answer is used here: "C:\Out\Sessions.vnc" opens the
    // second dialog at "C:\Out", and the folder picked there replaces the path. Cancelling now
    // drops the whole export.
    if (choice.form == ExportForm::VncFiles && severalSessions) {
        const std::optional<std::wstring> folder = ChooseFolder(owner, FolderOf(*path));
        if (!folder) return std::nullopt;
        choice.path = *folder;
        choice.folder = true;
    }
    return choice;
}
