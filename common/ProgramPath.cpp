/*
 * Asks Windows for the executable's path and cuts it at the last separator for the folder.
 */
#include "common/ProgramPath.h"

#include <windows.h>

std::wstring ThisProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A truncated result fills the buffer, so only a shorter length is complete.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring ThisProgramFolder() {
    std::wstring path = ThisProgramPath();
    const std::size_t separator = path.find_last_of(L"\\/");
    path.resize(separator == std::wstring::npos ? 0 : separator);
    return path;
}
