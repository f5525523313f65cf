/*
 * Keeps a small ini file beside the configuration file. Reading turns a failure into an empty
 * document, and a change runs as one locked read, edit and replace that turns a failure into
 * false. The flag functions at the end rest on these two.
 */
#include "storage/StateFile.h"

#include "common/AppError.h"
#include "storage/ConfigFile.h"
#include "storage/ConfigLocation.h"
#include "storage/ValueEncoding.h"

namespace {

constexpr std::u16string_view kSettingsSection = u"Settings";
constexpr std::u16string_view kCheckVncPortKey = u"checkVncPort";

}  // namespace

std::wstring StateFilePath() {
    std::wstring path = ConfigFilePath();
    // Keeps the last separator; a path without one gives npos + 1, which wraps to 0 and leaves
    // just the file name.
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"state.ini";
}

IniDocument ReadStateFile() {
    try {
        ConfigRead read = ReadConfigFile(StateFilePath());
        if (read.outcome == ReadOutcome::Read) return std::move(read.document);
    } catch (...) {
        // Unreadable as a whole: nothing kept.
    }
    return IniDocument();
}

bool ChangeStateFile(const std::function<void(IniDocument&)>& change) noexcept {
    try {
        const std::wstring path = StateFilePath();
        CreateFolderOf(path);
        // Taken before the read and held past the write, so no other holder's change falls between
        // them and is lost.
        ConfigFileLock lock(path);
        ConfigRead read = ReadConfigFile(path);
        // A file there but unreadable (held by another program) is left
        // alone: written over, it would lose what it holds.
        if (read.outcome == ReadOutcome::Unreadable) return false;
        // A missing file gets this far too and is created by the write. If the callback throws,
        // the write is skipped.
        change(read.document);
        WriteConfigFileAtomically(path, read.document);
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadCheckVncPortForAll() {
    const IniDocument state = ReadStateFile();
    const std::optional<std::u16string_view> stored = state.Get(kSettingsSection, kCheckVncPortKey);
    // Only a text that parses to zero, such as "0" or "$0", gives false; a missing or garbled one
    // gives true.
    return stored ? ParseStoredFlag(*stored, true) : true;
}

bool WriteCheckVncPortForAll(bool check) {
    return ChangeStateFile(
        [&](IniDocument& state) { state.Set(kSettingsSection, kCheckVncPortKey, FormatStoredFlag(check)); });
}
