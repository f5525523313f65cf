// Tight: per rectangle a control byte that resets any of four zlib streams
// and picks fill, JPEG or basic compression; basic data goes through a copy,
// palette or gradient filter, and through one of the streams unless it is
// shorter than 12 bytes. Colours are 3 bytes R, G, B (Tight's TPIXEL for
// 24-bit true colour).

#include <algorithm>
#include <array>

#include "rfb/Decoders.h"
#include "rfb/JpegHeader.h"
#include "rfb/RfbError.h"
#include "rfb/ZlibStream.h"

namespace rfb {
namespace {

// kFill and kJpeg are whole values of the control byte's high half. Values below 8 mean basic
// compression, where kExplicitFilter is a single bit and the two lowest bits number the stream.
constexpr int kFill = 0x8;
constexpr int kJpeg = 0x9;
constexpr int kExplicitFilter = 0x4;
constexpr std::uint8_t kCopyFilter = 0;
constexpr std::uint8_t kPaletteFilter = 1;
constexpr std::uint8_t kGradientFilter = 2;
constexpr std::size_t kMinCompressedSize = 12;
constexpr std::size_t kColourBytes = 3;

// 1 to 3 bytes, 7 bits each low first, all 8 bits of the third.
std::size_t ReadCompactLength(ByteReader& in) {
    std::size_t length = 0;
    // The top bit of the first two bytes says that another follows. E8 07 gives 0x68 + (7 << 7) =
    // 104 + 896 = 1000; the largest result is 4194303.
    std::uint8_t byte = in.U8();
    length = byte & 0x7Fu;
    if (byte & 0x80u) {
        byte = in.U8();
        length |= static_cast<std::size_t>(byte & 0x7Fu) << 7;
        if (byte & 0x80u) length |= static_cast<std::size_t>(in.U8()) << 14;
    }
    return length;
}

// Handles a whole rectangle in one Step, so Begin only has to store it. The zlib streams outlive
// the rectangle: their state carries over to the next one unless a control byte resets them, which
// is why one decoder object must see the rectangles in order.
class TightDecoder final : public Decoder {
public:
    explicit TightDecoder(JpegDecoder* jpeg) : jpeg_(jpeg) {}

    void Begin(const Rect& rect) override { rect_ = rect; }

    bool Step(ByteReader& in, PixelBuffer& framebuffer) override {
        const std::uint8_t control = in.U8();
        const int resets = control & 0x0F;
        const int kind = control >> 4;
        if (kind == kFill) {
            const std::uint32_t pixel = PixelFromRgb(in.Bytes(kColourBytes));
            // Wherever streams are reset, it happens after the rectangle's last read from `in`. If
            // a read throws, the streams are still as they were.
            ResetStreams(resets);
            framebuffer.Fill(rect_, pixel);
        } else if (kind == kJpeg) {
            const std::size_t length = ReadCompactLength(in);
            const std::uint8_t* data = in.Bytes(length);
            ResetStreams(resets);
            if (!jpeg_) throw RfbError(ErrorKind::Unsupported, "This viewer cannot show the server's JPEG pictures.");
            // The platform's decoder believes the picture's own header; only
            // a picture of the rectangle's size, baseline, reaches it.
            if (!JpegFits(data, length, rect_.width, rect_.height) || !jpeg_->Decode(data, length, framebuffer, rect_)) {
                ThrowProtocolError("The server sent a JPEG picture that does not decode.");
            }
        } else if (kind > kJpeg) {
            throw RfbError(ErrorKind::Unsupported, "The server used a Tight compression this viewer does not know.");
        } else {
            // Control byte 0x61 has resets 1 and kind 6: stream 0 is reset, the data uses stream 6
            // & 3 = 2, and a filter byte follows.
            DecodeBasic(in, framebuffer, resets, kind & 3, (kind & kExplicitFilter) != 0);
        }
        return true;
    }

private:
    void ResetStreams(int resets) {
        for (int i = 0; i < 4; ++i) {
            // The bits are independent of the stream in use, and fill and JPEG rectangles can
            // reset streams too.
            if (resets & (1 << i)) streams_[i].Reset();
        }
    }

    void DecodeBasic(ByteReader& in, PixelBuffer& framebuffer, int resets, int streamIndex, bool explicitFilter) {
        const std::uint8_t filter = explicitFilter ? in.U8() : kCopyFilter;
        const std::size_t width = static_cast<std::size_t>(rect_.width);
        const std::size_t height = static_cast<std::size_t>(rect_.height);
        std::size_t paletteSize = 0;
        std::size_t dataSize = 0;
        if (filter == kPaletteFilter) {
            // The byte holds the size minus one, so 0..255 means 1..256 colours, which palette_
            // can hold.
            paletteSize = std::size_t{in.U8()} + 1;
            const std::uint8_t* colours = in.Bytes(paletteSize * kColourBytes);
            // Indexes in the data are not checked against paletteSize. Clearing makes an index
            // past the end give 0 and not a colour left from an earlier rectangle.
            palette_.fill(0);
            for (std::size_t i = 0; i < paletteSize; ++i) palette_[i] = PixelFromRgb(colours + i * kColourBytes);
            // One or two colours take a bit per pixel with rows padded to bytes, more take a byte.
            // At 10 x 4 that is 2 * 4 = 8 bytes against 40.
            dataSize = paletteSize <= 2 ? (width + 7) / 8 * height : width * height;
        } else if (filter == kCopyFilter || filter == kGradientFilter) {
            dataSize = width * height * kColourBytes;
        } else {
            ThrowProtocolError("The server sent an unknown Tight filter.");
        }

        const std::uint8_t* data = nullptr;
        // The unpacked size decides, so both sides reach the same answer without a flag. Three
        // pixels of copy data are 9 plain bytes with no length in front; four are 12 and go
        // through zlib.
        if (dataSize < kMinCompressedSize) {
            data = in.Bytes(dataSize);
            ResetStreams(resets);
        } else {
            const std::size_t length = ReadCompactLength(in);
            // The length is judged before that many bytes are asked for.
            if (length > CompressedLimit(dataSize)) ThrowProtocolError("A Tight rectangle is longer than it can be.");
            const std::uint8_t* block = in.Bytes(length);
            ResetStreams(resets);
            streams_[streamIndex].Inflate(block, length, inflated_, dataSize);
            // The loops below read dataSize bytes without a check of their own, so a short result
            // must stop here.
            if (inflated_.size() != dataSize) ThrowProtocolError("A Tight rectangle holds less data than its size.");
            data = inflated_.data();
        }

        pixels_.resize(width * height);
        if (filter == kPaletteFilter) {
            if (paletteSize <= 2) {
                const std::size_t rowBytes = (width + 7) / 8;
                for (std::size_t y = 0; y < height; ++y) {
                    for (std::size_t x = 0; x < width; ++x) {
                        // The leftmost pixel is in the high bit, and each row starts on a new
                        // byte.
                        const unsigned bit = (data[y * rowBytes + x / 8] >> (7 - x % 8)) & 1u;
                        pixels_[y * width + x] = palette_[bit];
                    }
                }
            } else {
                // A byte index cannot pass the 256 entries of palette_.
                for (std::size_t i = 0; i < width * height; ++i) pixels_[i] = palette_[data[i]];
            }
        } else if (filter == kGradientFilter) {
            UndoGradient(data, width, height);
        } else {
            for (std::size_t i = 0; i < width * height; ++i) pixels_[i] = PixelFromRgb(data + i * kColourBytes);
        }
        // pixels_ has no gaps between rows, so its stride is the width. The framebuffer is touched
        // only here, once the rectangle is complete.
        framebuffer.Put(rect_, pixels_.data(), width);
    }

    // Each colour component was sent as its difference from the prediction
    // left + above - above-left, clamped to 0..255 (missing neighbours are 0).
    void UndoGradient(const std::uint8_t* data, std::size_t width, std::size_t height) {
        // A row of zeros stands in for the missing row above the first one.
        previousRow_.assign(width * kColourBytes, 0);
        currentRow_.assign(width * kColourBytes, 0);
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                for (std::size_t c = 0; c < kColourBytes; ++c) {
                    const int above = previousRow_[x * kColourBytes + c];
                    const int left = x > 0 ? currentRow_[(x - 1) * kColourBytes + c] : 0;
                    const int aboveLeft = x > 0 ? previousRow_[(x - 1) * kColourBytes + c] : 0;
                    // left 200, above 180 and aboveLeft 100 give 280, which is clamped to 255.
                    const int prediction = std::clamp(left + above - aboveLeft, 0, 255);
                    const std::uint8_t difference = data[(y * width + x) * kColourBytes + c];
                    // The sum wraps modulo 256: prediction 250 plus difference 10 is stored as 4.
                    // That lets one unsigned byte express a step down as well.
                    currentRow_[x * kColourBytes + c] = static_cast<std::uint8_t>(prediction + difference);
                }
                pixels_[y * width + x] = PixelFromRgb(&currentRow_[x * kColourBytes]);
            }
            // The finished row becomes the one above. The old values now in currentRow_ do no
            // harm, because each position is written before it is read as left.
            std::swap(previousRow_, currentRow_);
        }
    }

    Rect rect_;
    // Not owned and may be null, in which case a JPEG rectangle ends in an Unsupported error.
    // Otherwise it must outlive this decoder.
    JpegDecoder* jpeg_;
    std::array<ZlibStream, 4> streams_;
    std::array<std::uint32_t, 256> palette_{};
    // This buffer and the three below are scratch space, kept as members so that their memory can
    // be reused; no pixel values pass from one rectangle to the next through them.
    std::vector<std::uint8_t> inflated_;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint8_t> previousRow_;
    std::vector<std::uint8_t> currentRow_;
};

}  // namespace

std::unique_ptr<Decoder> MakeTightDecoder(JpegDecoder* jpeg) { return std::make_unique<TightDecoder>(jpeg); }

}  // namespace rfb
