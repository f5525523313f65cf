// CopyRect: the rectangle is a copy of another area of the framebuffer.

#include "rfb/Decoders.h"

namespace rfb {
namespace {

class CopyRectDecoder final : public Decoder {
public:
    void Begin(const Rect& rect) override { rect_ = rect; }

    bool Step(ByteReader& in, PixelBuffer& framebuffer) override {
        const int sourceX = in.U16();
        const int sourceY = in.U16();
        framebuffer.Copy(rect_, sourceX, sourceY);
        return true;
    }

private:
    Rect rect_;
};

}  // namespace

std::unique_ptr<Decoder> MakeCopyRectDecoder() { return std::make_unique<CopyRectDecoder>(); }

}  // namespace rfb
