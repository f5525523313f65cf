// Raw: the rectangle's pixels row by row, 4 bytes each.

#include <algorithm>

#include "rfb/Decoders.h"

namespace rfb {
namespace {

class RawDecoder final : public Decoder {
public:
    void Begin(const Rect& rect) override {
        rect_ = rect;
        rowsDone_ = 0;
    }

    bool Step(ByteReader& in, PixelBuffer& framebuffer) override {
        if (rect_.Empty()) return true;
        // As many whole rows as have arrived, at least one.
        const std::size_t rowBytes = static_cast<std::size_t>(rect_.width) * 4;
        const std::size_t available = std::max<std::size_t>(in.Remaining() / rowBytes, 1);
        const int rows = static_cast<int>(std::min<std::size_t>(available, static_cast<std::size_t>(rect_.height - rowsDone_)));
        const std::uint8_t* bytes = in.Bytes(rowBytes * static_cast<std::size_t>(rows));
        framebuffer.PutBgrBytes(Rect{rect_.x, rect_.y + rowsDone_, rect_.width, rows}, bytes, 4);
        rowsDone_ += rows;
        return rowsDone_ == rect_.height;
    }

private:
    Rect rect_;
    int rowsDone_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> MakeRawDecoder() { return std::make_unique<RawDecoder>(); }

}  // namespace rfb
