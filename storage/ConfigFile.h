#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/IniDocument.h"

// Reading and replacing the configuration file as a whole.

enum class ReadOutcome {
    Read,
    Missing,     // no file (or no folder): every read gives its default
    Unreadable,  // there is a file, but it could not be read
};

// Which file a path named when it was looked at: a save replaces the file
// with a new one, so a change of any part means another writer was there.
struct FileStamp {
    bool exists = false;
    unsigned long volume = 0;
    unsigned long long index = 0;
    unsigned long long lastWrite = 0;
    unsigned long long size = 0;

    bool operator==(const FileStamp&) const = default;
};

struct ConfigRead {
    IniDocument document;
    ReadOutcome outcome = ReadOutcome::Missing;
    FileStamp stamp;            // of the file read (or "missing")
    unsigned long error = 0;    // the Windows error code when Unreadable
    bool partial = false;       // only the lines a selection keeps were read
};

// Reads ANSI, UTF-8 and UTF-16 files (UTF-8 also without its mark, see
// EncodingWithoutMark). Waits up to 2 s while another program holds the file
// locked. With a selection, a file this program wrote (UTF-16) is read a
// piece at a time and only the lines the selection keeps are parsed
// (`partial`): such a document answers reads of the selected keys and must
// never be written back.
ConfigRead ReadConfigFile(const std::wstring& path, const IniLineSelection* selection = nullptr);

// The first and the last piece of a file this program wrote (UTF-16), each
// parsed on its own from whole lines: what the start looks at while the
// whole file is still being read. The first piece's values are the file's
// (the first of duplicates wins); a value in the last piece may be hidden by
// one before it. The last piece's lines before its first section header are
// left out, their section unknown. Nothing for a missing or unreadable file,
// one in another encoding, or one smaller than two pieces.
struct ConfigEnds {
    IniDocument first;
    IniDocument last;
};
std::optional<ConfigEnds> ReadConfigEnds(const std::wstring& path);

// The stamp of the file at path now; nothing when it exists but cannot be
// opened even to read its attributes.
std::optional<FileStamp> CurrentFileStamp(const std::wstring& path);

// Serialises every read-modify-write of one configuration file between the
// copies of the program that a user runs: held from the fresh read before a
// change until the changed file is in place. Throws AppError "Unable to
// write to <path>" when another copy holds it for longer than a save takes.
class ConfigFileLock {
public:
    explicit ConfigFileLock(const std::wstring& path);
    ~ConfigFileLock();
    ConfigFileLock(const ConfigFileLock&) = delete;
    ConfigFileLock& operator=(const ConfigFileLock&) = delete;

private:
    void* mutex_ = nullptr;
};

// The name of the lock's mutex for a configuration file: the same for every
// spelling of the path.
std::wstring ConfigFileLockName(const std::wstring& path);

// Deletes the temporary files that saves killed midway left beside the file
// ("config.ini.<pid>-<tick>-<n>.tmp"). A save still running holds its
// temporary file open without delete sharing, so its file stays.
void DeleteLeftoverTempFiles(const std::wstring& path);

// Whether a file name is one of the temporary files a save of `fileName`
// makes.
bool IsSaveTempFileName(std::wstring_view name, std::wstring_view fileName);

// The system's text for a Windows error code, without its line break.
std::u16string WindowsErrorText(unsigned long error);

// Replaces the file with the document: written in full to a fresh file in
// the same folder, flushed, then moved over the old one in one step, so that
// a reader never sees half a file and a failed or killed write leaves the
// old file as it was. The new file is UTF-16LE with a byte-order mark.
// Throws AppError "Unable to write to <path>: <reason>." when the file system
// refuses.
void WriteConfigFileAtomically(const std::wstring& path, const IniDocument& document,
                               const IniDocument::SectionRewrite& rewrite = nullptr);

// Creates the folder that holds path, with every missing parent; failures
// show up at the first write.
void CreateFolderOf(const std::wstring& path);

// Throws AppError "Unable to write to <path>: <reason>." when no file can be
// made beside path (the folder is missing, or a file stands in its place);
// the file at path stays as it is.
void CheckWritableBeside(const std::wstring& path);

// "Unable to write to <path>", and with a Windows error its reason:
// "Unable to write to <path>: There is not enough space on the disk."
[[nodiscard]] std::u16string UnableToWriteMessage(const std::wstring& path);
[[nodiscard]] std::u16string UnableToWriteMessage(const std::wstring& path, unsigned long error);
