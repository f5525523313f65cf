#include "vncviewer/Framebuffer.h"

namespace viewer {

std::shared_ptr<DibFramebuffer> DibFramebuffer::Create(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row 0 first, as the core counts
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // The section's memory comes zeroed and is committed as it is first
    // written: a desktop of 16384 x 4096 costs nothing before it is drawn.
    if (!bitmap || !bits) return nullptr;
    return std::shared_ptr<DibFramebuffer>(
        new DibFramebuffer(std::move(bitmap), static_cast<std::uint32_t*>(bits), width, height));
}

}  // namespace viewer
