#pragma once

#include <string>

#include "storage/IniDocument.h"

// Reading and replacing the configuration file as a whole.

enum class ReadOutcome {
    Read,
    Missing,     // no file (or no folder): every read gives its default
    Unreadable,  // there is a file, but it could not be read
};

struct ConfigRead {
    IniDocument document;
    ReadOutcome outcome = ReadOutcome::Missing;
};

// Reads ANSI, UTF-8 (with its mark) and UTF-16 files. Waits up to 2 s while
// another program holds the file locked.
ConfigRead ReadConfigFile(const std::wstring& path);

// Replaces the file with the document: written in full to a fresh file in
// the same folder, flushed, then moved over the old one in one step, so that
// a reader never sees half a file and a failed or killed write leaves the
// old file as it was. The new file is UTF-16LE with a byte-order mark.
// Throws AppError "Unable to write to <path>" when the file system refuses.
void WriteConfigFileAtomically(const std::wstring& path, const IniDocument& document,
                               const IniDocument::SectionRewrite& rewrite = nullptr);

// Creates the folder that holds path, with every missing parent; failures
// show up at the first write.
void CreateFolderOf(const std::wstring& path);

[[nodiscard]] std::u16string UnableToWriteMessage(const std::wstring& path);
