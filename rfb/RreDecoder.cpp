// RRE: a background colour and a list of solid sub-rectangles.

#include <algorithm>

#include "rfb/Decoders.h"
#include "rfb/RfbError.h"

namespace rfb {
namespace {

// A 4-byte pixel, then x, y, width and height as 16-bit big-endian numbers.
constexpr std::size_t kSubrectBytes = 4 + 8;

// The first successful Step takes the header and paints the background; later ones draw
// sub-rectangles in batches until none are left. Progress lives in headerDone_ and subrectsLeft_,
// which Begin must reset for each rectangle.
class RreDecoder final : public Decoder {
public:
    void Begin(const Rect& rect) override {
        rect_ = rect;
        headerDone_ = false;
        subrectsLeft_ = 0;
    }

    bool Step(ByteReader& in, PixelBuffer& framebuffer) override {
        if (!headerDone_) {
            const std::uint32_t count = in.U32();
            const std::uint32_t background = PixelFromBgr(in.Bytes(4));
            framebuffer.Fill(rect_, background);
            subrectsLeft_ = count;
            // Set only after the header is read and the background drawn, so an exception before
            // this leaves the header still to be done.
            headerDone_ = true;
            return subrectsLeft_ == 0;
        }
        // As many whole sub-rectangles as have arrived, at least one.
        const std::size_t count =
            std::min<std::size_t>(std::max<std::size_t>(in.Remaining() / kSubrectBytes, 1), subrectsLeft_);
        const std::uint8_t* bytes = in.Bytes(count * kSubrectBytes);
        for (std::size_t i = 0; i < count; ++i, bytes += kSubrectBytes) {
            const std::uint32_t pixel = PixelFromBgr(bytes);
            const int x = (bytes[4] << 8) | bytes[5];
            const int y = (bytes[6] << 8) | bytes[7];
            const int width = (bytes[8] << 8) | bytes[9];
            const int height = (bytes[10] << 8) | bytes[11];
            // The sums of two 16-bit values fit an int. Fill alone would accept a sub-rectangle
            // that leaves rect_ but stays on the desktop.
            if (x + width > rect_.width || y + height > rect_.height) {
                ThrowProtocolError("An RRE sub-rectangle lies outside its rectangle.");
            }
            framebuffer.Fill(Rect{rect_.x + x, rect_.y + y, width, height}, pixel);
        }
        // count was capped at subrectsLeft_, so this cannot wrap.
        subrectsLeft_ -= static_cast<std::uint32_t>(count);
        return subrectsLeft_ == 0;
    }

private:
    Rect rect_;
    bool headerDone_ = false;
    std::uint32_t subrectsLeft_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> MakeRreDecoder() { return std::make_unique<RreDecoder>(); }

}  // namespace rfb
