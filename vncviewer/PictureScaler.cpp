#include "vncviewer/PictureScaler.h"

#include <algorithm>
#include <array>
#include <vector>

namespace viewer {
namespace {

// Per axis, window pixel i (counted from the target's start) covers the
// framebuffer span [i * S / D, (i + 1) * S / D) of a source of S pixels
// shown on D. In units of 1/D framebuffer pixel that is [i * S, (i + 1) * S),
// and framebuffer pixel s covers [s * D, (s + 1) * D): the overlaps are the
// weights, and they add up to S for every window pixel.
struct Taps {
    std::vector<int> first;              // per window pixel: its first framebuffer pixel
    std::vector<std::size_t> start;      // per window pixel: where its weights begin (one more entry at the end)
    std::vector<std::uint32_t> weights;  // one per framebuffer pixel read, in order
};

Taps AxisTaps(int sourceStart, int sourceLength, int targetLength, int from, int to) {
    Taps taps;
    const std::int64_t s = sourceLength;
    const std::int64_t d = targetLength;
    for (int i = from; i < to; ++i) {
        const std::int64_t lower = i * s;
        const std::int64_t upper = lower + s;
        const std::int64_t firstPixel = lower / d;
        taps.first.push_back(sourceStart + static_cast<int>(firstPixel));
        taps.start.push_back(taps.weights.size());
        for (std::int64_t pixel = firstPixel; pixel * d < upper; ++pixel) {
            const std::int64_t overlap = std::min(upper, (pixel + 1) * d) - std::max(lower, pixel * d);
            taps.weights.push_back(static_cast<std::uint32_t>(overlap));
        }
    }
    taps.start.push_back(taps.weights.size());
    return taps;
}

bool Inside(const rfb::Rect& inner, const rfb::Rect& outer) {
    return !inner.Empty() && inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Horizontal sums of one framebuffer row for the window columns: three
// channels per column, each at most S * 255.
void RowSums(const rfb::PixelBuffer& frame, int row, const Taps& columns, std::vector<std::uint32_t>& sums) {
    const std::uint32_t* pixels = frame.Row(row);
    const std::size_t count = columns.first.size();
    for (std::size_t column = 0; column < count; ++column) {
        std::uint32_t red = 0;
        std::uint32_t green = 0;
        std::uint32_t blue = 0;
        const std::uint32_t* pixel = pixels + columns.first[column];
        for (std::size_t tap = columns.start[column]; tap < columns.start[column + 1]; ++tap, ++pixel) {
            const std::uint32_t weight = columns.weights[tap];
            red += weight * ((*pixel >> 16) & 0xFF);
            green += weight * ((*pixel >> 8) & 0xFF);
            blue += weight * (*pixel & 0xFF);
        }
        sums[column * 3] = red;
        sums[column * 3 + 1] = green;
        sums[column * 3 + 2] = blue;
    }
}

}  // namespace

bool ScalePicture(const rfb::PixelBuffer& frame, const ViewLayout& layout, const rfb::Rect& area, std::uint32_t* out,
                  std::size_t outStride) {
    const rfb::Rect& source = layout.source;
    const rfb::Rect& target = layout.target;
    if (!Inside(area, target) || !Inside(source, {0, 0, frame.Width(), frame.Height()}) || !out ||
        outStride < static_cast<std::size_t>(area.width)) {
        return false;
    }
    const Taps columns = AxisTaps(source.x, source.width, target.width, area.x - target.x, area.x + area.width - target.x);
    const Taps rows = AxisTaps(source.y, source.height, target.height, area.y - target.y, area.y + area.height - target.y);
    const std::size_t width = static_cast<std::size_t>(area.width);
    // Each window pixel's weights add up to S per axis: S_x * S_y in all.
    const std::uint64_t total = static_cast<std::uint64_t>(source.width) * static_cast<std::uint64_t>(source.height);

    // Consecutive window rows mostly read the same framebuffer rows: the
    // sums of the last two rows read are kept.
    struct CachedRow {
        int row = -1;
        std::vector<std::uint32_t> sums;
    };
    std::array<CachedRow, 2> cache;
    for (CachedRow& entry : cache) entry.sums.resize(width * 3);
    std::size_t nextSlot = 0;
    const auto sumsOf = [&](int row) -> const std::vector<std::uint32_t>& {
        for (const CachedRow& entry : cache) {
            if (entry.row == row) return entry.sums;
        }
        CachedRow& entry = cache[nextSlot];
        nextSlot = (nextSlot + 1) % cache.size();
        RowSums(frame, row, columns, entry.sums);
        entry.row = row;
        return entry.sums;
    };

    std::vector<std::uint64_t> accumulated(width * 3);
    for (int y = 0; y < area.height; ++y) {
        std::fill(accumulated.begin(), accumulated.end(), 0);
        const std::size_t yi = static_cast<std::size_t>(y);
        int row = rows.first[yi];
        for (std::size_t tap = rows.start[yi]; tap < rows.start[yi + 1]; ++tap, ++row) {
            const std::uint64_t weight = rows.weights[tap];
            const std::vector<std::uint32_t>& sums = sumsOf(row);
            for (std::size_t i = 0; i < width * 3; ++i) accumulated[i] += weight * sums[i];
        }
        std::uint32_t* target = out + yi * outStride;
        for (std::size_t x = 0; x < width; ++x) {
            // Rounded to the nearest value.
            const auto channel = [&](std::size_t c) {
                return static_cast<std::uint32_t>((accumulated[x * 3 + c] + total / 2) / total);
            };
            target[x] = (channel(0) << 16) | (channel(1) << 8) | channel(2);
        }
    }
    return true;
}

}  // namespace viewer
