// Zlib: Raw pixels through the connection's one zlib stream.

#include "rfb/Decoders.h"
#include "rfb/RfbError.h"
#include "rfb/ZlibStream.h"

namespace rfb {
namespace {

class ZlibDecoder final : public Decoder {
public:
    void Begin(const Rect& rect) override { rect_ = rect; }

    bool Step(ByteReader& in, PixelBuffer& framebuffer) override {
        // Four bytes a pixel: a 64x64 rectangle must inflate to exactly 16384 bytes, and its
        // compressed block may have at most 16384 + 2048 + 4096 = 22528.
        const std::size_t pixelBytes = static_cast<std::size_t>(rect_.width) * static_cast<std::size_t>(rect_.height) * 4;
        const std::uint32_t length = in.U32();
        if (length > CompressedLimit(pixelBytes)) ThrowProtocolError("A Zlib rectangle is longer than it can be.");
        const std::uint8_t* block = in.Bytes(length);
        stream_.Inflate(block, length, pixels_, pixelBytes);
        // Inflate already refuses too much output; this catches too little, so the copy below
        // finds four bytes for each pixel.
        if (pixels_.size() != pixelBytes) ThrowProtocolError("A Zlib rectangle holds fewer pixels than its size.");
        framebuffer.PutBgrBytes(rect_, pixels_.data(), 4);
        return true;
    }

private:
    Rect rect_;
    // Begin leaves this alone, because each block continues the stream of the one before.
    ZlibStream stream_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace

std::unique_ptr<Decoder> MakeZlibDecoder() { return std::make_unique<ZlibDecoder>(); }

}  // namespace rfb
