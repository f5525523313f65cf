#pragma once

// WM_SYSCOMMAND 50110: the picture as a PNG file in the user's Pictures
// folder (or the folder kSnapshotFolderVariable names, for tests).

#include <cstdint>
#include <string>
#include <vector>

#include "vncviewer/Framebuffer.h"

namespace viewer {

// Set only by tests: the folder snapshots go to instead of Pictures.
inline constexpr wchar_t kSnapshotFolderVariable[] = L"ZELTO_VIEWER_SNAPSHOT_DIR";

// A copy of the picture, taken while the connection's lock is held.
struct SnapshotPicture {
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows without padding
    int width = 0;
    int height = 0;
};
SnapshotPicture CopyPicture(const DibFramebuffer* framebuffer);

// Saves the copy under a name made of the window's class name and the local
// time; returns the line that tells the user what happened.
std::wstring SaveSnapshot(const SnapshotPicture& picture, const std::wstring& className);

}  // namespace viewer
