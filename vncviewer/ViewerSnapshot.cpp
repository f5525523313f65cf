/*
 * Saves the viewer's picture as a PNG in two steps: CopyPicture takes the pixels out of the
 * framebuffer, and SaveSnapshot later works on that copy alone, so that encoding and disk access
 * need no framebuffer. Success and failure alike come back as a sentence ready to be shown.
 */
#include "vncviewer/ViewerSnapshot.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "common/WinString.h"
#include "vncviewer/SnapshotName.h"
#include "vncviewer/WicImaging.h"

namespace viewer {
namespace {

std::wstring EnvironmentVariable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    // The first call counts the terminating null, the second does not: for "C:\x" they return 5
    // and 4, and the resize drops the null.
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::wstring SnapshotFolder() {
    std::wstring folder = EnvironmentVariable(kSnapshotFolderVariable);
    if (folder.empty()) {
        PWSTR pictures = nullptr;
        if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &pictures))) folder = pictures;
        ::CoTaskMemFree(pictures);
    }
    return folder;
}

}  // namespace

SnapshotPicture CopyPicture(const DibFramebuffer* framebuffer) {
    SnapshotPicture picture;
    if (!framebuffer) return picture;
    picture.width = framebuffer->Width();
    picture.height = framebuffer->Height();
    const rfb::PixelBuffer view = framebuffer->View();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        // Copied row by row, so that the copy has no gaps whatever the step between the view's
        // rows: at a width of 1920, row 2 starts at pixel 3840.
        std::copy_n(view.Row(y), picture.width, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width);
    }
    return picture;
}

std::wstring SaveSnapshot(const SnapshotPicture& picture, const std::wstring& className) {
    if (picture.pixels.empty()) return L"There is no picture to save yet.";
    const std::wstring folder = SnapshotFolder();
    if (folder.empty()) return L"The snapshot was not saved: there is no Pictures folder.";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    const LocalTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
    const std::wstring path = folder + L"\\" + ToWide(SnapshotFileName(ToU16(className), time));
    const std::wstring error =
        SavePng(path, picture.pixels.data(), picture.width, picture.height, static_cast<std::size_t>(picture.width));
    // A failed save may leave part of a file behind, which would look like a snapshot.
    if (!error.empty()) {
        ::DeleteFileW(path.c_str());
        return L"The snapshot was not saved: " + error + L".";
    }
    return L"Snapshot saved: " + path;
}

}  // namespace viewer
