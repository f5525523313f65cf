#include "rfb/Zywrle.h"

#include <algorithm>
#include <array>

#include "rfb/Encodings.h"

namespace rfb {
namespace {

// One coefficient: its three signed bytes as they sit in a pixel's blue,
// green and red bytes (U, Y, V).
using Coefficient = std::array<std::int8_t, 3>;

Coefficient CoefficientOf(std::uint32_t pixel) {
    return {static_cast<std::int8_t>(pixel & 0xFF), static_cast<std::int8_t>((pixel >> 8) & 0xFF),
            static_cast<std::int8_t>((pixel >> 16) & 0xFF)};
}

// The piecewise-linear Haar step on one pair, done in 8-bit wrap-around
// arithmetic: it is its own inverse, so the server's forward step and this
// one are the same. The sign tests look at bit 7 of the unwrapped sums.
void PlHaar(std::int8_t& first, std::int8_t& second) {
    int x0 = first;
    int x1 = second;
    const int original0 = x0;
    const int original1 = x1;
    if ((x0 ^ x1) & 0x80) {
        x1 += x0;
        if (((x1 ^ original1) & 0x80) == 0) x0 -= x1;
    } else {
        x0 -= x1;
        if (((x0 ^ original0) & 0x80) == 0) x1 += x0;
    }
    first = static_cast<std::int8_t>(x1);
    second = static_cast<std::int8_t>(x0);
}

// One level of the transform along a line of `size` coefficients starting at
// `start`, `stride` apart. Bands interleave: at level l the pairs are 2^l
// apart and each pair starts 2^(l+1) after the last.
void HaarLine(std::vector<Coefficient>& band, std::size_t start, int size, int level, std::size_t stride) {
    const std::size_t pairStep = (std::size_t{2} << level) * stride;
    const std::size_t partner = (std::size_t{1} << level) * stride;
    const int pairs = size >> (level + 1);
    for (int i = 0; i < pairs; ++i) {
        const std::size_t at = start + static_cast<std::size_t>(i) * pairStep;
        for (int c = 0; c < 3; ++c) PlHaar(band[at][c], band[at + partner][c]);
    }
}

// Undoes `levels` levels over a width x height block, the coarsest first,
// columns before rows (the reverse of the server's order).
void InverseWavelet(std::vector<Coefficient>& band, int width, int height, int levels) {
    const auto w = static_cast<std::size_t>(width);
    for (int level = levels - 1; level >= 0; --level) {
        for (std::size_t x = 0; x < w; x += std::size_t{1} << level) HaarLine(band, x, height, level, w);
        for (std::size_t y = 0; y < static_cast<std::size_t>(height); y += std::size_t{1} << level) {
            HaarLine(band, y * w, width, level, 1);
        }
    }
}

std::uint32_t PixelFromYuv(const Coefficient& coefficient) {
    const int u = coefficient[0] * 2;
    const int y = coefficient[1] + 128;
    const int v = coefficient[2] * 2;
    const int g = y - ((u + v) >> 2);
    const auto clamp = [](int value) { return static_cast<std::uint32_t>(std::clamp(value, 0, 255)); };
    return (clamp(v + g) << 16) | (clamp(g) << 8) | clamp(u + g);
}

}  // namespace

int ZywrleLevel(const std::vector<std::int32_t>& encodings) {
    int quality = -1;
    for (std::int32_t number : encodings) {
        if (number >= encoding::kQualityLevel0 && number <= encoding::kQualityLevel0 + 9) {
            quality = number - encoding::kQualityLevel0;
        }
    }
    if (quality < 0) return 1;
    if (quality < 3) return 3;
    if (quality < 6) return 2;
    return 1;
}

void ZywrleSynthesize(std::uint32_t* pixels, int width, int height, int level) {
    if (level < 1 || level > 3 || width <= 0 || height <= 0) return;
    const int alignedWidth = width & ~((1 << level) - 1);
    const int alignedHeight = height & ~((1 << level) - 1);
    if (alignedWidth == 0 || alignedHeight == 0) return;  // nothing was transformed
    const auto aw = static_cast<std::size_t>(alignedWidth);
    const auto ah = static_cast<std::size_t>(alignedHeight);
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);

    // The tile's pixels in the order they came: first the coefficients,
    // band by band from the finest level (HH, LH, HL, and LL after the
    // coarsest), then the pixels outside the aligned block.
    std::size_t next = 0;
    std::vector<Coefficient> band(aw * ah);
    for (int l = 0; l < level; ++l) {
        const std::size_t step = std::size_t{2} << l;
        const std::size_t half = step / 2;
        for (int part = 3; part >= (l == level - 1 ? 0 : 1); --part) {
            const std::size_t x0 = (part & 1) ? half : 0;
            const std::size_t y0 = (part & 2) ? half : 0;
            for (std::size_t y = y0; y < ah; y += step) {
                for (std::size_t x = x0; x < aw; x += step) band[y * aw + x] = CoefficientOf(pixels[next++]);
            }
        }
    }
    const std::vector<std::uint32_t> outside(pixels + next, pixels + w * h);

    InverseWavelet(band, alignedWidth, alignedHeight, level);
    for (std::size_t y = 0; y < ah; ++y) {
        for (std::size_t x = 0; x < aw; ++x) pixels[y * w + x] = PixelFromYuv(band[y * aw + x]);
    }

    std::size_t from = 0;
    for (std::size_t y = 0; y < ah; ++y) {
        for (std::size_t x = aw; x < w; ++x) pixels[y * w + x] = outside[from++];
    }
    for (std::size_t y = ah; y < h; ++y) {
        for (std::size_t x = 0; x < aw; ++x) pixels[y * w + x] = outside[from++];
    }
    for (std::size_t y = ah; y < h; ++y) {
        for (std::size_t x = aw; x < w; ++x) pixels[y * w + x] = outside[from++];
    }
}

}  // namespace rfb
