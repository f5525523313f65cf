#pragma once

// Helpers of the Windows tests: private config folders, raw file access.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "storage/SessionSettings.h"

// A fresh folder under the temporary folder, made the store's config folder
// for the test's lifetime and deleted with everything in it afterwards.
class TempConfigFolder {
public:
    TempConfigFolder();
    ~TempConfigFolder();
    TempConfigFolder(const TempConfigFolder&) = delete;
    TempConfigFolder& operator=(const TempConfigFolder&) = delete;

    const std::wstring& Folder() const { return folder_; }
    std::wstring ConfigPath() const { return folder_ + L"\\config.ini"; }
    // Files in the folder other than config.ini (left-over temp files).
    std::vector<std::wstring> OtherFiles() const;

private:
    std::wstring folder_;
};

std::wstring NewTempFolder();
void DeleteFolderTree(const std::wstring& folder);

bool FileExists(const std::wstring& path);
std::vector<std::uint8_t> ReadBytes(const std::wstring& path);
void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> Utf16LEFile(std::u16string_view text);  // with its byte-order mark
std::u16string ReadUtf16LEFile(const std::wstring& path);         // without its mark

// The folder of the running test binary, for helper programs beside it.
std::wstring ExecutableFolder();

SessionSettings SampleSession(std::u16string_view tag);

// The session the atomicity test's writer saves over and over, in two
// variants ('A' and 'B') that differ in every text.
SessionSettings AtomicityTarget(char16_t variant);
