#pragma once

// The framebuffer the decoders draw into: 32-bit pixels 0x00RRGGBB, which
// little-endian memory holds as B, G, R, X, the layout of a 32-bit Windows
// DIB section. PixelBuffer only views memory that someone else owns (the
// viewer's DIB section, or an OwnedPixelBuffer); every write is checked
// against its bounds and a rectangle that does not fit is a protocol error,
// so no server can make a decoder write outside the picture.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rfb {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const Rect&) const = default;
};

// The pixel value of wire bytes B, G, R in this order (the first three
// bytes of a 32-bit little-endian pixel, or a compact 3-byte pixel).
inline std::uint32_t PixelFromBgr(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16);
}

// The pixel value of bytes R, G, B in this order.
inline std::uint32_t PixelFromRgb(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[2]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[0]} << 16);
}

class PixelBuffer {
public:
    PixelBuffer() = default;
    // `stride` is the distance between rows in pixels, at least `width`.
    PixelBuffer(std::uint32_t* pixels, int width, int height, std::size_t stride);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::size_t Stride() const { return stride_; }
    std::uint32_t* Row(int y) const { return pixels_ + static_cast<std::size_t>(y) * stride_; }
    std::uint32_t At(int x, int y) const { return Row(y)[x]; }

    // True when `rect` has no negative size and lies wholly inside.
    bool Contains(const Rect& rect) const;

    // Each throws RfbError (Protocol) when a rectangle does not fit.
    void Fill(const Rect& rect, std::uint32_t pixel);
    // Copies the pixels at (sourceX, sourceY) of the buffer itself to `target`;
    // the two areas may overlap.
    void Copy(const Rect& target, int sourceX, int sourceY);
    // Copies rect.width x rect.height pixel values, rows `sourceStride` apart.
    void Put(const Rect& rect, const std::uint32_t* source, std::size_t sourceStride);
    // Copies pixels given as wire bytes, B G R first in each pixel of
    // `bytesPerPixel` (3 or 4) bytes, rows packed.
    void PutBgrBytes(const Rect& rect, const std::uint8_t* source, int bytesPerPixel);

private:
    void Require(const Rect& rect) const;

    std::uint32_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
};

// A framebuffer with its own memory, for tests, fuzzers and off-screen use.
class OwnedPixelBuffer {
public:
    OwnedPixelBuffer() = default;
    OwnedPixelBuffer(int width, int height);
    OwnedPixelBuffer(const OwnedPixelBuffer&) = delete;
    OwnedPixelBuffer& operator=(const OwnedPixelBuffer&) = delete;

    PixelBuffer& View() { return view_; }
    const PixelBuffer& View() const { return view_; }
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

private:
    std::vector<std::uint32_t> pixels_;
    PixelBuffer view_;
};

}  // namespace rfb
