// Hextile: 16x16 tiles, left to right and top to bottom, each raw or a
// background with solid sub-rectangles. Background and foreground colours
// carry over from tile to tile within a rectangle.

#include <algorithm>

#include "rfb/Decoders.h"
#include "rfb/RfbError.h"

namespace rfb {
namespace {

constexpr int kTileSize = 16;
constexpr std::uint8_t kRaw = 1;
constexpr std::uint8_t kBackgroundSpecified = 2;
constexpr std::uint8_t kForegroundSpecified = 4;
constexpr std::uint8_t kAnySubrects = 8;
constexpr std::uint8_t kSubrectsColoured = 16;

// Each Step takes one tile, at the offset held in tileX_ and tileY_. Offset and colours change
// only once the tile's bytes have all been read, so a tile that ran short starts again from the
// same state.
class HextileDecoder final : public Decoder {
public:
    void Begin(const Rect& rect) override {
        rect_ = rect;
        tileX_ = 0;
        tileY_ = 0;
        // Colours carry over between tiles but not between rectangles.
        background_ = 0;
        foreground_ = 0;
    }

    bool Step(ByteReader& in, PixelBuffer& framebuffer) override {
        // An empty rectangle has no tiles; going on would take a flags byte that belongs to
        // whatever follows.
        if (rect_.Empty()) return true;
        // Tiles at the right and bottom edges are cut to the rectangle: a width of 40 gives tiles
        // of 16, 16 and 8.
        const Rect tile{rect_.x + tileX_, rect_.y + tileY_, std::min(kTileSize, rect_.width - tileX_),
                        std::min(kTileSize, rect_.height - tileY_)};
        DecodeTile(in, framebuffer, tile);
        tileX_ += kTileSize;
        if (tileX_ >= rect_.width) {
            tileX_ = 0;
            tileY_ += kTileSize;
        }
        // In a 40x20 rectangle tileX_ runs 0, 16, 32 and wraps at 48; after the second row tileY_
        // is 32, past 20, and the rectangle is complete.
        return tileY_ >= rect_.height;
    }

private:
    void DecodeTile(ByteReader& in, PixelBuffer& framebuffer, const Rect& tile) {
        const std::uint8_t flags = in.U8();
        // A raw tile ignores the other flags and leaves the carried colours as they were.
        if (flags & kRaw) {
            const std::uint8_t* bytes = in.Bytes(static_cast<std::size_t>(tile.width) * tile.height * 4);
            framebuffer.PutBgrBytes(tile, bytes, 4);
            return;
        }
        // Works on copies, because a read below may still run short and the retry needs the old
        // colours.
        std::uint32_t background = background_;
        std::uint32_t foreground = foreground_;
        if (flags & kBackgroundSpecified) background = PixelFromBgr(in.Bytes(4));
        if (flags & kForegroundSpecified) foreground = PixelFromBgr(in.Bytes(4));
        std::size_t count = 0;
        const std::uint8_t* subrects = nullptr;
        // Six bytes are a 4-byte pixel and two of geometry; without its own colour a sub-rectangle
        // has only the geometry.
        const std::size_t subrectBytes = (flags & kSubrectsColoured) ? 6 : 2;
        if (flags & kAnySubrects) {
            count = in.U8();
            subrects = in.Bytes(count * subrectBytes);
        }
        // All of the tile has arrived: draw it.
        framebuffer.Fill(tile, background);
        for (std::size_t i = 0; i < count; ++i, subrects += subrectBytes) {
            std::uint32_t pixel = foreground;
            const std::uint8_t* geometry = subrects;
            if (flags & kSubrectsColoured) {
                pixel = PixelFromBgr(subrects);
                geometry += 4;
            }
            // Position and size are packed in half bytes, the size as one less than its value: 21
            // 30 in hex means x 2, y 1, width 4, height 1.
            const int x = geometry[0] >> 4;
            const int y = geometry[0] & 15;
            const int width = (geometry[1] >> 4) + 1;
            const int height = (geometry[1] & 15) + 1;
            // Half bytes can reach 15 + 16 = 31, beyond even a full tile, and edge tiles are
            // smaller still.
            if (x + width > tile.width || y + height > tile.height) {
                ThrowProtocolError("A Hextile sub-rectangle lies outside its tile.");
            }
            framebuffer.Fill(Rect{tile.x + x, tile.y + y, width, height}, pixel);
        }
        // What carries over is the tile's foreground, not the colour of a coloured sub-rectangle.
        background_ = background;
        foreground_ = foreground;
    }

    Rect rect_;
    int tileX_ = 0;
    int tileY_ = 0;
    std::uint32_t background_ = 0;
    std::uint32_t foreground_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> MakeHextileDecoder() { return std::make_unique<HextileDecoder>(); }

}  // namespace rfb
