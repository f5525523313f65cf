#pragma once

#include <windows.h>

#include "common/WindowBase.h"  // WindowBase, the one window thunk of both programs
#include "ui/Handles.h"

// Whether a window belongs to this process. Embedded viewers are child
// windows of ours that belong to another process: keyboard focus that
// lands there reaches a remote machine.
bool IsOwnWindow(HWND window);

// Invalidates `root` and every window below it that belongs to this process,
// for erasing and painting; an embedded viewer (another process's window)
// and what lies below it are left out. Wine erases marked windows by sending
// messages to their threads during a later move or resize of ours, so a hung
// viewer marked here would hold the program.
void InvalidateOwnWindows(HWND root, bool frames = false);

// Moves, sizes, shows or hides one of our windows that may have an embedded
// viewer somewhere near it, as SetWindowPos does, always with SWP_DEFERERASE
// and SWP_NOACTIVATE. Without SWP_DEFERERASE Wine erases every marked window
// below the moved window's parent at once, by messages sent to their threads:
// a hung viewer there would hold the program. Our windows erase in their own
// WM_PAINT instead.
void PlaceOwnWindow(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// Shows (without activating) or hides a window as ShowWindow does, the same
// way; hiding moves our keyboard focus out of it first, as ShowWindow does.
void ShowOwnWindow(HWND window, bool show);
