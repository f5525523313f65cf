/*
 * Gives a test its own config folder and byte-level access to files. TempConfigFolder creates a
 * folder and points the store at it, then on destruction resets the store's folder before deleting
 * the tree. ReadBytes and WriteBytes handle whole files and throw on a short transfer; the UTF-16
 * helpers convert between such bytes and text. The session builders depend on their argument
 * alone, so a test can rebuild the value it expects.
 */
#include "WinTestSupport.h"

#include <atomic>
#include <stdexcept>

#include "common/UniqueHandle.h"
#include "storage/ConfigLocation.h"

std::wstring NewTempFolder() {
    // The process id separates test programs running at once, the atomic counter folders made
    // within one process: process 1a2c gets names ending in 1a2c-0, then 1a2c-1.
    static std::atomic<unsigned> counter{0};
    wchar_t base[MAX_PATH];
    ::GetTempPathW(MAX_PATH, base);
    wchar_t name[MAX_PATH];
    ::swprintf(name, MAX_PATH, L"%lszelto-test-%lx-%x", base, ::GetCurrentProcessId(), counter.fetch_add(1));
    ::CreateDirectoryW(name, nullptr);
    return name;
}

// Works depth first, because RemoveDirectory only removes empty folders. Failures are not
// reported: a file still held open stays behind, and so do the folders above it.
void DeleteFolderTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Following these entries would recurse into the same folder or its parent. The
            // continue still reaches FindNextFile in the loop condition.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteFolderTree(path);
            } else {
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(folder.c_str());
}

TempConfigFolder::TempConfigFolder() : folder_(NewTempFolder()) {
    SetConfigFolderForTesting(folder_);
}

TempConfigFolder::~TempConfigFolder() {
    SetConfigFolderForTesting(L"");
    DeleteFolderTree(folder_);
}

// Gives bare names, subfolders included; the list is also empty when the folder cannot be
// searched.
std::vector<std::wstring> TempConfigFolder::OtherFiles() const {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L".." && name != L"config.ini") files.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return files;
}

// True for folders as well.
bool FileExists(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::uint8_t> ReadBytes(const std::wstring& path) {
    // Full sharing lets other code write, rename or delete the file while it is open here.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    // A file that cannot be opened reads as empty, just like one of zero length; only a failed
    // read throws.
    if (!file) return {};
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.Get(), &size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() && (!::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size())) {
        throw std::runtime_error("read failed");
    }
    return bytes;
}

// Replaces existing content. With no sharing, the open fails and this throws while another handle
// is reading or writing the file.
void WriteBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!file || !::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        throw std::runtime_error("write failed");
    }
}

std::vector<std::uint8_t> Utf16LEFile(std::u16string_view text) {
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    // Low byte first: 0x20AC is stored as AC 20.
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

std::u16string ReadUtf16LEFile(const std::wstring& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    // A missing file ends here too, since ReadBytes gives no bytes; the marker text then shows up
    // in the failed comparison.
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return u"<not UTF-16LE>";
    std::u16string text;
    // A trailing odd byte is dropped: of FF FE 41 00 42, only "A" is returned.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return text;
}

std::wstring ExecutableFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Cuts before the last separator, so the result has no trailing backslash.
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// The tag goes into host, repeater, user, password and notification; the other fields are the same
// for every tag.
SessionSettings SampleSession(std::u16string_view tag) {
    SessionSettings s;
    const std::u16string t(tag);
    s.host = t + u".example.net:5901";
    s.repeater = u"repeater." + t + u":5500";
    s.idNumber = u"ID:123456789";
    s.useRepeater = false;
    s.encryptionPlugin = u"SecureVNC";
    s.useEncryption = true;
    s.user = u"admin-" + t;
    s.password = u"pw-" + t;
    s.encoder = u"Tight";
    s.viewOnly = true;
    s.cursorType = 3;
    s.disableClipboard = true;
    s.alternativeKeybaord = false;
    s.notification = u"Notification for " + t;
    return s;
}

SessionSettings AtomicityTarget(char16_t variant) {
    SessionSettings s = SampleSession(std::u16string(1, variant));
    s.password.clear();  // protected passwords differ on every save
    // One letter repeated 1500 times makes a cut-off or mixed text easy to recognise.
    s.notification = std::u16string(1500, variant);
    return s;
}
