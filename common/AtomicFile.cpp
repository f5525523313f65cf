/*
 * Writes a file's new content under a temporary name and then moves it over the target.
 * WriteFileAtomically drives the other functions: pick a name, write, flush, close, move. Failures
 * travel through the thread's last-error value, so it is read before a later system call can
 * replace it.
 */
#include "common/AtomicFile.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

#include "common/UniqueHandle.h"

namespace {

constexpr ULONGLONG kLockRetryMilliseconds = 2000;
constexpr DWORD kRetryPauseMilliseconds = 20;

}  // namespace

std::wstring TempPathBeside(const std::wstring& path) {
    static std::atomic<unsigned> counter{0};
    wchar_t suffix[64];
    ::swprintf(suffix, 64, L".%lx-%llx-%x.tmp", ::GetCurrentProcessId(),
               static_cast<unsigned long long>(::GetTickCount64()), counter.fetch_add(1));
    return path + suffix;
}

bool WriteAll(void* file, const void* data, std::uint64_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so 5 GiB is requested as 4294967295 bytes first and,
        // once those are written, the remaining 1073741825.
        const DWORD want = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file, bytes, want, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

bool IsFileLockError(unsigned long error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool MoveIntoPlace(const std::wstring& from, const std::wstring& to) {
    const ULONGLONG deadline = ::GetTickCount64() + kLockRetryMilliseconds;
    for (;;) {
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = ::GetLastError();
        // The deadline is checked after an attempt, so the move is tried at least once.
        if (!IsFileLockError(error) || ::GetTickCount64() >= deadline) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(kRetryPauseMilliseconds);
    }
}

unsigned long WriteFileAtomically(const std::wstring& path, std::string_view bytes) {
    const std::wstring temp = TempPathBeside(path);
    UniqueHandle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return ::GetLastError();
    bool done = WriteAll(file.Get(), bytes.data(), bytes.size()) && ::FlushFileBuffers(file.Get());
    DWORD error = done ? ERROR_SUCCESS : ::GetLastError();
    // The handle was opened without sharing, so it must be closed before the file can be moved or
    // deleted.
    file.Reset();
    if (done) {
        done = MoveIntoPlace(temp, path);
        if (!done) error = ::GetLastError();
    }
    if (done) return ERROR_SUCCESS;
    ::DeleteFileW(temp.c_str());
    // A write that accepts zero bytes may leave no error code; the fallback keeps that failure
    // from being returned as 0.
    return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
}
