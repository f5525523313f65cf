#pragma once

// Writing exported sessions to disk: the session table or one ".vnc" file
// as a whole new file each (written beside, then moved into place), or one
// ".vnc" file per session inside a folder. Failures throw AppError "Unable
// to write to <path>: <the system's reason>".

#include <cstddef>
#include <string>
#include <vector>

#include "storage/SessionSettings.h"

enum class ExportForm {
    VncFiles,  // a ".vnc" connection file per session
    Table,     // the semicolon-separated session table
};

struct ExportOutcome {
    std::size_t written = 0;               // sessions written
    std::vector<std::u16string> leftOut;   // sessions the form has no place for
    std::vector<std::wstring> files;       // the files written, in order
};

// The table at path.
ExportOutcome ExportTable(const std::vector<SessionSettings>& sessions, const std::wstring& path, bool includePasswords);

// One session's ".vnc" file at path.
ExportOutcome ExportVncFile(const SessionSettings& session, const std::wstring& path, bool includePasswords);

// A ".vnc" file per session inside folder, named by VncFileNames: a
// session's name never reaches outside the folder. Stops at the first file
// that cannot be written; the files before it are written whole.
ExportOutcome ExportVncFolder(const std::vector<SessionSettings>& sessions, const std::wstring& folder,
                              bool includePasswords);
