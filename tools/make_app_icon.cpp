// Makes the program's icon file from its artwork: the AppIcon picture at
// every size Windows asks an icon for (16, 24, 32, 48, 64 and 256 pixels),
// the largest as a PNG, the others as 32-bit bitmaps with alpha:
//
//     make_app_icon.exe <file.ico>
//
// The build runs it (under Wine when cross-compiling) and the resource
// scripts take the icon from there, so no picture file is kept in the sources.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "tools/IconFile.h"
#include "tools/PngFile.h"
#include "ui/Artwork.h"
#include "ui/GdiPlus.h"

namespace {

const int kSizes[] = {16, 24, 32, 48, 64, 256};
constexpr int kPngFrom = 256;  // sizes from here on are stored as PNG: smaller files

std::vector<std::uint8_t> ImageOf(int size) {
    std::vector<std::uint32_t> pixels = RenderArtwork(Artwork::AppIcon, size, size, ArtworkColors{});
    if (pixels.empty()) return {};
    for (std::uint32_t& pixel : pixels) pixel = Unpremultiplied(pixel);
    if (size < kPngFrom) return IconBitmap(size, pixels);
    Gdiplus::Bitmap bitmap(size, size, size * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(pixels.data()));
    return EncodeAsPng(bitmap);
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !bytes.empty() && file.good();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: make_app_icon <file.ico>\n");
        return 2;
    }
    GdiPlusSession gdiPlus;
    if (!gdiPlus.Started()) {
        std::fwprintf(stderr, L"GDI+ did not start\n");
        return 1;
    }
    std::vector<IconImage> images;
    for (int size : kSizes) {
        IconImage image{size, ImageOf(size)};
        if (image.data.empty()) {
            std::fwprintf(stderr, L"the %d-pixel picture could not be made\n", size);
            return 1;
        }
        images.push_back(std::move(image));
    }
    if (!WriteFile(std::filesystem::path(argv[1]), IconFile(images))) {
        std::fwprintf(stderr, L"could not write %ls\n", argv[1]);
        return 1;
    }
    return 0;
}
