#include "tools/PngFile.h"

#include <cstdint>
#include <vector>

namespace {

bool PngEncoder(CLSID& clsid) {
    UINT count = 0;
    UINT bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    std::vector<std::uint8_t> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == L"image/png") {
            clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

bool SaveAsPng(Gdiplus::Bitmap& image, const std::wstring& path) {
    CLSID png{};
    return image.GetLastStatus() == Gdiplus::Ok && PngEncoder(png) &&
           image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}
