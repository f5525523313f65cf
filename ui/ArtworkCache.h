#pragma once

// Pictures painted before, by everything they depend on: a dashboard paints
// the same few symbols at one size and in one style over and over, and
// painting one costs far more than laying it over a DC.

#include <windows.h>

#include <compare>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "ui/Artwork.h"
#include "ui/ArtworkCanvas.h"

namespace artwork {

class PictureCache {
public:
    // How a picture missing from the cache is painted.
    using Painter = Picture (*)(Artwork art, int width, int height, const ArtworkColors& colors);

    explicit PictureCache(Painter paint) : paint_(paint) {}
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture for bounds of width x height device pixels; safe to call
    // from any thread.
    std::shared_ptr<const Picture> Get(Artwork art, int width, int height, const ArtworkColors& colors);

private:
    struct Key {
        Artwork art;
        int width;
        int height;
        COLORREF ink;
        COLORREF accent;
        COLORREF strike;
        auto operator<=>(const Key&) const = default;
    };
    static constexpr std::size_t kMostKept = 256;
    static constexpr long long kLargestKept = 160 * 160;  // device pixels of the bounds

    Painter paint_;
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<const Picture>> pictures_;
};

}  // namespace artwork
