/*
 * Turns a shell drop handle into a list of paths, and a list of paths into such a handle.
 */
#include "dashboard/DroppedFiles.h"

#include <shlobj.h>

#include <cstring>

#include "dashboard/DashboardView.h"

std::vector<std::wstring> TakeDroppedFiles(HDROP drop) {
    std::vector<std::wstring> paths;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        // The length reported excludes the terminator that the call writes, hence the extra
        // character, which the resize cuts off again.
        std::wstring path(length + 1, L'\0');
        const UINT copied = ::DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(copied);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    ::DragFinish(drop);
    return paths;
}

HDROP MakeFileDrop(const std::vector<std::wstring>& paths) {
    // Each name takes its length plus a terminator: "C:\a" and "D:\bc" need 5 + 6 + 1 = 12
    // characters.
    std::size_t characters = 1;  // the list ends with an empty name
    for (const std::wstring& path : paths) characters += path.size() + 1;
    const std::size_t bytes = sizeof(DROPFILES) + characters * sizeof(wchar_t);
    // GHND zeroes the memory, so the header fields not set below stay zero. The caller owns the
    // handle until something like DragFinish frees it.
    HGLOBAL memory = ::GlobalAlloc(GHND, bytes);
    if (!memory) return nullptr;
    auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(header) + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        std::memcpy(names, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        names += path.size() + 1;
    }
    *names = L'\0';
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

void DashboardView::AcceptDroppedFiles() { ::DragAcceptFiles(Hwnd(), TRUE); }
