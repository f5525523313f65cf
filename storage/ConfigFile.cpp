#include "storage/ConfigFile.h"

// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/AppError.h"
#include "common/UniqueHandle.h"
#include "common/Utf.h"
#include "common/WinString.h"
#include "storage/AnsiCodePage.h"
#include "storage/TextFileCodec.h"

namespace {

constexpr ULONGLONG kLockRetryMilliseconds = 2000;
constexpr DWORD kRetryPauseMilliseconds = 20;
constexpr DWORD kMaxIoChunk = 64u << 20;

// Raised inside the reader when the open file cannot be read to its end.
struct ReadFailure {};

bool IsLockError(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool ReadExactly(HANDLE file, void* buffer, std::uint64_t size) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        const DWORD want = size > kMaxIoChunk ? kMaxIoChunk : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!::ReadFile(file, bytes, want, &got, nullptr) || got == 0) return false;
        bytes += got;
        size -= got;
    }
    return true;
}

std::u16string DecodeFileText(HANDLE file, std::uint64_t size) {
    std::uint8_t head[3] = {};
    const std::uint64_t headSize = size < 3 ? size : 3;
    if (!ReadExactly(file, head, headSize)) throw ReadFailure{};
    const DetectedEncoding detected = DetectTextEncoding(head, static_cast<std::size_t>(headSize));
    LARGE_INTEGER offset{};
    offset.QuadPart = static_cast<LONGLONG>(detected.markSize);
    if (!::SetFilePointerEx(file, offset, nullptr, FILE_BEGIN)) throw ReadFailure{};
    const std::uint64_t rest = size - detected.markSize;

    if (detected.encoding == TextEncoding::Utf16LE) {
        // Read straight into the text: the file is held in memory once.
        std::u16string text(static_cast<std::size_t>(rest / 2), u'\0');
        if (!ReadExactly(file, text.data(), rest / 2 * 2)) throw ReadFailure{};
        return text;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rest));
    if (!ReadExactly(file, bytes.data(), rest)) throw ReadFailure{};
    switch (detected.encoding) {
        case TextEncoding::Utf8:
            return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        case TextEncoding::Utf16BE:
            return DecodeUtf16Bytes(bytes.data(), bytes.size(), true);
        default:
            return FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
}

// Collects output into large writes.
class FileWriter {
public:
    explicit FileWriter(HANDLE file) : file_(file) { buffer_.reserve(kBufferSize); }

    void Put(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        while (ok_ && size > 0) {
            const std::size_t room = kBufferSize - buffer_.size();
            const std::size_t take = size < room ? size : room;
            buffer_.insert(buffer_.end(), bytes, bytes + take);
            bytes += take;
            size -= take;
            if (buffer_.size() == kBufferSize) Flush();
        }
    }

    void Flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            DWORD written = 0;
            const DWORD want = static_cast<DWORD>(buffer_.size() - done);
            if (!::WriteFile(file_, buffer_.data() + done, want, &written, nullptr) || written == 0) {
                ok_ = false;
                break;
            }
            done += written;
        }
        buffer_.clear();
    }

    bool Ok() const { return ok_; }

private:
    static constexpr std::size_t kBufferSize = 1u << 20;
    HANDLE file_;
    std::vector<std::uint8_t> buffer_;
    bool ok_ = true;
};

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring TempPathBeside(const std::wstring& path) {
    static std::atomic<unsigned> counter{0};
    wchar_t suffix[64];
    ::swprintf(suffix, 64, L".%lx-%llx-%x.tmp", ::GetCurrentProcessId(),
               static_cast<unsigned long long>(::GetTickCount64()), counter.fetch_add(1));
    return path + suffix;
}

bool MoveIntoPlace(const std::wstring& from, const std::wstring& to) {
    const ULONGLONG deadline = ::GetTickCount64() + kLockRetryMilliseconds;
    for (;;) {
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        if (!IsLockError(::GetLastError()) || ::GetTickCount64() >= deadline) return false;
        ::Sleep(kRetryPauseMilliseconds);
    }
}

}  // namespace

std::u16string UnableToWriteMessage(const std::wstring& path) {
    return u"Unable to write to " + ToU16(path);
}

ConfigRead ReadConfigFile(const std::wstring& path) {
    const ULONGLONG deadline = ::GetTickCount64() + kLockRetryMilliseconds;
    UniqueHandle file;
    for (;;) {
        file.Reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (file) break;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {IniDocument(), ReadOutcome::Missing};
        if (!IsLockError(error) || ::GetTickCount64() >= deadline) return {IniDocument(), ReadOutcome::Unreadable};
        ::Sleep(kRetryPauseMilliseconds);
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return {IniDocument(), ReadOutcome::Unreadable};
    try {
        return {IniDocument::Parse(DecodeFileText(file.Get(), static_cast<std::uint64_t>(size.QuadPart))),
                ReadOutcome::Read};
    } catch (const ReadFailure&) {
        return {IniDocument(), ReadOutcome::Unreadable};
    } catch (const std::bad_alloc&) {
        return {IniDocument(), ReadOutcome::Unreadable};
    }
}

void WriteConfigFileAtomically(const std::wstring& path, const IniDocument& document,
                               const IniDocument::SectionRewrite& rewrite) {
    const std::wstring temp = TempPathBeside(path);
    UniqueHandle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw AppError(UnableToWriteMessage(path));

    bool written = false;
    try {
        FileWriter writer(file.Get());
        writer.Put(kUtf16LEMark, sizeof kUtf16LEMark);
        document.Write(
            [&](std::u16string_view chunk) { writer.Put(chunk.data(), chunk.size() * sizeof(char16_t)); }, rewrite);
        writer.Flush();
        written = writer.Ok() && ::FlushFileBuffers(file.Get());
        file.Reset();
        written = written && MoveIntoPlace(temp, path);
    } catch (...) {
        file.Reset();
        ::DeleteFileW(temp.c_str());
        throw;
    }
    if (!written) {
        ::DeleteFileW(temp.c_str());
        throw AppError(UnableToWriteMessage(path));
    }
}

void CreateFolderOf(const std::wstring& path) {
    const std::wstring folder = FolderOf(path);
    if (folder.empty() || ::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
}
