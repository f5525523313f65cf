/*
 * Builds icon data in memory as byte vectors. Premultiplied pixels are first brought to straight
 * alpha, then packed into a bitmap image, and one or more such images are joined behind a
 * directory. Input that does not fit yields an empty vector, and as the joining step refuses an
 * empty image, one failed picture empties the whole result. Multi-byte numbers go through two
 * little-endian writers, so the output does not depend on the machine's byte order.
 */
#include "tools/IconFile.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int kLargestSize = 256;
constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::uint32_t kBitmapHeaderBytes = 40;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

bool SizeInRange(int size) { return size >= 1 && size <= kLargestSize; }

}  // namespace

std::uint32_t Unpremultiplied(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    // Without colour to recover, this also keeps the division below from dividing by zero.
    if (alpha == 0) return 0;
    if (alpha == 255) return pixel;
    std::uint32_t result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t channel = (pixel >> shift) & 0xFF;
        // Adding half of alpha rounds to nearest: channel 64 at alpha 128 gives (16320 + 64) / 128
        // = 128. A channel above its alpha would exceed 255 and spill into the next one, hence the
        // cap.
        result |= std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha) << shift;
    }
    return result;
}

std::vector<std::uint8_t> IconBitmap(int size, const std::vector<std::uint32_t>& pixels) {
    if (!SizeInRange(size) || pixels.size() != static_cast<std::size_t>(size) * static_cast<std::size_t>(size)) {
        return {};
    }
    const auto side = static_cast<std::uint32_t>(size);
    // One bit a pixel, rounded up to whole 32-bit units: side 16 takes 4 bytes, side 48 takes 8.
    const std::uint32_t maskRowBytes = (side + 31) / 32 * 4;
    std::vector<std::uint8_t> out;
    out.reserve(kBitmapHeaderBytes + side * side * 4 + maskRowBytes * side);

    // BITMAPINFOHEADER
    Put32(out, kBitmapHeaderBytes);
    Put32(out, side);
    Put32(out, side * 2);  // the colour rows and the mask rows
    Put16(out, 1);         // planes
    Put16(out, 32);        // bits a pixel
    Put32(out, 0);         // BI_RGB
    Put32(out, side * side * 4 + maskRowBytes * side);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);

    // Tests before decrementing, so the unsigned row runs from side - 1 to 0.
    for (std::uint32_t row = side; row-- > 0;) {
        for (std::uint32_t x = 0; x < side; ++x) Put32(out, pixels[row * side + x]);  // little end first: B, G, R, A
    }
    for (std::uint32_t row = side; row-- > 0;) {
        std::vector<std::uint8_t> mask(maskRowBytes, 0);
        for (std::uint32_t x = 0; x < side; ++x) {
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if ((pixels[row * side + x] >> 24) == 0) mask[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

std::vector<std::uint8_t> IconFile(const std::vector<IconImage>& images) {
    if (images.empty() || images.size() > 0xFFFF) return {};
    for (const IconImage& image : images) {
        if (!SizeInRange(image.size) || image.data.empty()) return {};
    }
    std::vector<std::uint8_t> out;
    Put16(out, 0);  // reserved
    Put16(out, 1);  // an icon, not a cursor
    Put16(out, static_cast<std::uint32_t>(images.size()));
    // Counted from the file's start: with two images the first begins at 6 + 32 = 38.
    std::size_t offset = kHeaderBytes + kEntryBytes * images.size();
    for (const IconImage& image : images) {
        const auto side = static_cast<std::uint8_t>(image.size == kLargestSize ? 0 : image.size);  // 0 stands for 256
        out.push_back(side);
        out.push_back(side);
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        Put16(out, 1);     // planes
        Put16(out, 32);    // bits a pixel
        Put32(out, static_cast<std::uint32_t>(image.data.size()));
        Put32(out, static_cast<std::uint32_t>(offset));
        offset += image.data.size();
    }
    // Must keep the order of the entries, whose offsets are already written.
    for (const IconImage& image : images) out.insert(out.end(), image.data.begin(), image.data.end());
    return out;
}
