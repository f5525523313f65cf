#include "ui/ArtworkCache.h"

namespace artwork {

std::shared_ptr<const Picture> PictureCache::Get(Artwork art, int width, int height, const ArtworkColors& colors) {
    const Key key{art, width, height, colors.ink, colors.accent, colors.strike};
    {
        std::lock_guard lock(mutex_);
        if (auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    }
    auto picture = std::make_shared<const Picture>(paint_(art, width, height, colors));
    // Not kept: a picture that failed (GDI+ not running yet, say) and large ones.
    if (!picture->pixels.empty() && static_cast<long long>(width) * height <= kLargestKept) {
        std::lock_guard lock(mutex_);
        if (pictures_.size() >= kMostKept) pictures_.clear();
        pictures_.emplace(key, picture);
    }
    return picture;
}

}  // namespace artwork
