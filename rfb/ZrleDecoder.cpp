// ZRLE: 64x64 tiles in the connection's zlib stream, each raw, solid,
// packed palette, run-length or palette run-length, with 3-byte pixels
// (B, G, R: the low three bytes of the 32-bit little-endian pixel).
// ZYWRLE is the same stream, except that a raw tile holds a whole nested
// tile of wavelet coefficients, to be turned back into pixels.

#include <algorithm>
#include <array>

#include "rfb/Decoders.h"
#include "rfb/RfbError.h"
#include "rfb/Zywrle.h"
#include "rfb/ZlibStream.h"

namespace rfb {
namespace {

constexpr int kTileSize = 64;
constexpr std::size_t kPixelBytes = 3;

[[noreturn]] void Malformed() { ThrowProtocolError("The server sent a malformed ZRLE tile."); }

class ZrleDecoder final : public Decoder {
public:
    // `waveletLevel` is null for ZRLE; for ZYWRLE it points at the level the
    // server uses now, which the session keeps up to date.
    explicit ZrleDecoder(const int* waveletLevel) : waveletLevel_(waveletLevel) {}

    void Begin(const Rect& rect) override { rect_ = rect; }

    bool Step(ByteReader& in, PixelBuffer& framebuffer) override {
        const std::size_t width = static_cast<std::size_t>(rect_.width);
        const std::size_t height = static_cast<std::size_t>(rect_.height);
        const std::size_t tiles = ((width + kTileSize - 1) / kTileSize) * ((height + kTileSize - 1) / kTileSize);
        // Plain run-length is the longest form: 3 bytes and at least one
        // length byte a pixel, plus each tile's kind (two for a nested
        // ZYWRLE tile) and largest palette.
        const std::size_t kindBytes = waveletLevel_ ? 2 : 1;
        const std::size_t inflatedBound = width * height * 4 + tiles * (kindBytes + 16 * kPixelBytes);
        const std::uint32_t length = in.U32();
        if (length > CompressedLimit(inflatedBound)) ThrowProtocolError("A ZRLE rectangle is longer than it can be.");
        const std::uint8_t* block = in.Bytes(length);
        stream_.Inflate(block, length, data_, inflatedBound);

        ByteReader tilesIn(data_.data(), data_.size());
        try {
            for (int y = 0; y < rect_.height; y += kTileSize) {
                for (int x = 0; x < rect_.width; x += kTileSize) {
                    const Rect tile{rect_.x + x, rect_.y + y, std::min(kTileSize, rect_.width - x),
                                    std::min(kTileSize, rect_.height - y)};
                    DecodeTile(tilesIn, tile, waveletLevel_ ? *waveletLevel_ : 0);
                    framebuffer.Put(tile, tile_.data(), static_cast<std::size_t>(tile.width));
                }
            }
        } catch (const NeedMoreData&) {
            // The inflated block is all there is: running out is an error.
            ThrowProtocolError("A ZRLE rectangle ends before its last tile.");
        }
        return true;
    }

private:
    void DecodeTile(ByteReader& in, const Rect& tile, int waveletLevel) {
        const std::size_t count = static_cast<std::size_t>(tile.width) * static_cast<std::size_t>(tile.height);
        const std::uint8_t kind = in.U8();
        if (kind == 0 && waveletLevel > 0) {
            DecodeTile(in, tile, 0);
            ZywrleSynthesize(tile_.data(), tile.width, tile.height, waveletLevel);
        } else if (kind == 0) {
            const std::uint8_t* bytes = in.Bytes(count * kPixelBytes);
            for (std::size_t i = 0; i < count; ++i) tile_[i] = PixelFromBgr(bytes + i * kPixelBytes);
        } else if (kind == 1) {
            std::fill_n(tile_.begin(), count, PixelFromBgr(in.Bytes(kPixelBytes)));
        } else if (kind <= 16) {
            ReadPalette(in, kind);
            const int bits = kind == 2 ? 1 : kind <= 4 ? 2 : 4;
            const std::size_t rowBytes = (static_cast<std::size_t>(tile.width) * bits + 7) / 8;
            const std::uint8_t* packed = in.Bytes(rowBytes * static_cast<std::size_t>(tile.height));
            const unsigned mask = (1u << bits) - 1;
            for (int row = 0; row < tile.height; ++row) {
                const std::uint8_t* rowBits = packed + rowBytes * static_cast<std::size_t>(row);
                for (int column = 0; column < tile.width; ++column) {
                    const int bitOffset = column * bits;
                    const unsigned index = (rowBits[bitOffset / 8] >> (8 - bits - bitOffset % 8)) & mask;
                    if (index >= kind) Malformed();
                    tile_[static_cast<std::size_t>(row) * tile.width + column] = palette_[index];
                }
            }
        } else if (kind == 128) {
            for (std::size_t done = 0; done < count;) {
                const std::uint32_t pixel = PixelFromBgr(in.Bytes(kPixelBytes));
                const std::size_t run = ReadRunLength(in, count - done);
                std::fill_n(tile_.begin() + static_cast<std::ptrdiff_t>(done), run, pixel);
                done += run;
            }
        } else if (kind >= 130) {
            const unsigned size = kind - 128u;
            ReadPalette(in, size);
            for (std::size_t done = 0; done < count;) {
                const std::uint8_t index = in.U8();
                if ((index & 127u) >= size) Malformed();
                const std::size_t run = (index & 128u) ? ReadRunLength(in, count - done) : 1;
                std::fill_n(tile_.begin() + static_cast<std::ptrdiff_t>(done), run, palette_[index & 127u]);
                done += run;
            }
        } else {
            Malformed();  // 17..127 and 129 are unused
        }
    }

    void ReadPalette(ByteReader& in, unsigned size) {
        const std::uint8_t* bytes = in.Bytes(size * kPixelBytes);
        for (unsigned i = 0; i < size; ++i) palette_[i] = PixelFromBgr(bytes + i * kPixelBytes);
    }

    // A run is 1 plus the sum of its length bytes, which end at one below 255.
    static std::size_t ReadRunLength(ByteReader& in, std::size_t room) {
        std::size_t run = 1;
        std::uint8_t byte = 0;
        do {
            byte = in.U8();
            run += byte;
            if (run > room) Malformed();
        } while (byte == 255);
        return run;
    }

    const int* waveletLevel_;
    Rect rect_;
    ZlibStream stream_;
    std::vector<std::uint8_t> data_;
    std::array<std::uint32_t, kTileSize * kTileSize> tile_{};
    std::array<std::uint32_t, 128> palette_{};
};

}  // namespace

std::unique_ptr<Decoder> MakeZrleDecoder() { return std::make_unique<ZrleDecoder>(nullptr); }

std::unique_ptr<Decoder> MakeZywrleDecoder(const int* waveletLevel) {
    return std::make_unique<ZrleDecoder>(waveletLevel);
}

}  // namespace rfb
