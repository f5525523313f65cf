/*
 * Turns sessions into bytes in memory, then puts them on disk through one helper that either
 * returns with the file written or throws. The text is complete before its target is touched. An
 * outcome reaches the caller only when every write succeeded; when a folder export throws midway,
 * its list of finished files is lost with it.
 */
#include "app/SessionExport.h"

#include <windows.h>

#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "common/WinString.h"
#include "import/ExportFileName.h"
#include "import/ExportWriters.h"
#include "storage/ConfigFile.h"

namespace {

[[noreturn]] void Refuse(const std::wstring& path, unsigned long error) {
    throw AppError(UnableToWriteMessage(path, error));
}

void WriteWhole(const std::wstring& path, const std::string& bytes) {
    // Windows refuses to move a file over a read-only one; Wine would
    // replace it. A file the user made read-only stays, on both.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a file that does not
    // exist yet would look read-only and be refused.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        Refuse(path, ERROR_ACCESS_DENIED);
    }
    if (const unsigned long error = WriteFileAtomically(path, bytes)) Refuse(path, error);
}


}  // namespace

ExportOutcome ExportTable(const std::vector<SessionSettings>& sessions, const std::wstring& path, bool includePasswords) {
    SessionTable table = SessionTableBytes(sessions, includePasswords);
    WriteWhole(path, table.bytes);
    ExportOutcome outcome;
    // Each left-out name counts as one session: 10 sessions with 2 left out give 8. This must come
    // before the move below, which takes the list away.
    outcome.written = sessions.size() - table.leftOut.size();
    outcome.leftOut = std::move(table.leftOut);
    outcome.files.push_back(path);
    return outcome;
}

ExportOutcome ExportVncFile(const SessionSettings& session, const std::wstring& path, bool includePasswords) {
    WriteWhole(path, VncFileBytes(session, includePasswords));
    ExportOutcome outcome;
    outcome.written = 1;
    outcome.files.push_back(path);
    return outcome;
}

ExportOutcome ExportVncFolder(const std::vector<SessionSettings>& sessions, const std::wstring& folder,
                              bool includePasswords) {
    std::vector<std::u16string> names;
    names.reserve(sessions.size());
    for (const SessionSettings& session : sessions) names.push_back(session.name);
    // Named in one call for the whole list; the loop below relies on fileNames[i] belonging to
    // sessions[i].
    const std::vector<std::u16string> fileNames = VncFileNames(names);
    std::wstring base = folder;
    // "C:\Out" gains a backslash and "C:\" stays as it is. An empty folder also stays empty, which
    // leaves the paths relative to the current directory.
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/') base += L'\\';
    ExportOutcome outcome;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const std::wstring path = base + ToWide(fileNames[i]);
        WriteWhole(path, VncFileBytes(sessions[i], includePasswords));
        ++outcome.written;
        outcome.files.push_back(path);
    }
    return outcome;
}
