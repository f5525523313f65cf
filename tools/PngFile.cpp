/*
 * Encodes a GDI+ bitmap as PNG, either into a file or into a byte vector. Both routes check the
 * bitmap's status, look up the installed encoder by MIME type and pass its class id to Save. The
 * in-memory route saves to a stream and copies out the global memory behind it. GDI+ must be
 * running first.
 */
#include "tools/PngFile.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool PngEncoder(CLSID& clsid) {
    UINT count = 0;
    UINT bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    // Sized by `bytes`, not by `count` structures: the strings that the structures point to lie in
    // the same block.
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

// Releases a COM object at the end of a scope.
template <typename Interface>
class ComReference {
public:
    ComReference() = default;
    ~ComReference() {
        if (object_) object_->Release();
    }
    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;

    Interface* Get() const { return object_; }
    // Call this only while nothing is held: the pointer is overwritten without a Release.
    Interface** Receive() { return &object_; }

private:
    Interface* object_ = nullptr;
};

}  // namespace

bool SaveAsPng(Gdiplus::Bitmap& image, const std::wstring& path) {
    CLSID png{};
    return image.GetLastStatus() == Gdiplus::Ok && PngEncoder(png) &&
           image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

std::vector<std::uint8_t> EncodeAsPng(Gdiplus::Bitmap& image) {
    CLSID png{};
    ComReference<IStream> stream;
    if (image.GetLastStatus() != Gdiplus::Ok || !PngEncoder(png) ||
        ::CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()) != S_OK ||
        image.Save(stream.Get(), &png, nullptr) != Gdiplus::Ok) {
        return {};
    }
    STATSTG status{};
    HGLOBAL memory = nullptr;
    if (stream.Get()->Stat(&status, STATFLAG_NONAME) != S_OK || ::GetHGlobalFromStream(stream.Get(), &memory) != S_OK) {
        return {};
    }
    // The length comes from the stream, as the global block can be larger than the data written.
    const auto size = static_cast<std::size_t>(status.cbSize.QuadPart);
    std::vector<std::uint8_t> bytes(size);
    // The stream owns this memory (the TRUE above), so it is copied out before `stream` is
    // released.
    const void* data = ::GlobalLock(memory);
    if (!data) return {};
    std::memcpy(bytes.data(), data, size);
    ::GlobalUnlock(memory);
    return bytes;
}
