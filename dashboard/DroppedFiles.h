#pragma once

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

// The paths a WM_DROPFILES carries; releases the drop.
std::vector<std::wstring> TakeDroppedFiles(HDROP drop);

// A drop of these paths as the shell makes one (tests send it to a window).
HDROP MakeFileDrop(const std::vector<std::wstring>& paths);
