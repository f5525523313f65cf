#pragma once

// The framebuffer: a top-down 32-bit DIB section whose bits the protocol
// core draws into (0x00RRGGBB is a DIB's B, G, R, X) and GDI paints from.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "common/WinHandles.h"
#include "rfb/PixelBuffer.h"

namespace viewer {

class DibFramebuffer {
public:
    // Null when the system cannot make one.
    static std::shared_ptr<DibFramebuffer> Create(int width, int height);
    DibFramebuffer(const DibFramebuffer&) = delete;
    DibFramebuffer& operator=(const DibFramebuffer&) = delete;

    HBITMAP Bitmap() const { return bitmap_.Get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    rfb::PixelBuffer View() const { return rfb::PixelBuffer(bits_, width_, height_, static_cast<std::size_t>(width_)); }

private:
    DibFramebuffer(UniqueBitmap bitmap, std::uint32_t* bits, int width, int height)
        : bitmap_(std::move(bitmap)), bits_(bits), width_(width), height_(height) {}

    UniqueBitmap bitmap_;
    std::uint32_t* bits_;
    int width_;
    int height_;
};

}  // namespace viewer
