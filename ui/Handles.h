#pragma once

// RAII owners of window and GDI handles (common/WinHandles.h) and the
// manager's painting helpers.

#include <windows.h>

#include <cstdint>

#include "common/WinHandles.h"

// A 32-bit top-down DIB section whose pixels (0x00RRGGBB, rows without
// padding) the caller reads and writes through `pixels`; empty on failure.
UniqueBitmap CreatePixelBitmap(int width, int height, std::uint32_t** pixels);

// A memory DC holding a bitmap compatible with `target`, for painting off
// screen and copying the result at once (no flicker).
class BufferedPaint {
public:
    BufferedPaint(HDC target, const RECT& area);
    ~BufferedPaint();  // copies the buffer to the target
    BufferedPaint(const BufferedPaint&) = delete;
    BufferedPaint& operator=(const BufferedPaint&) = delete;

    HDC Dc() const { return dc_.Get(); }

private:
    HDC target_;
    RECT area_;
    UniqueDc dc_;
    UniqueBitmap bitmap_;
    HGDIOBJ previousBitmap_ = nullptr;
};
