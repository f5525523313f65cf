/*
 * Feeds hand-built server messages to a session and compares the framebuffer, the reported damage
 * and the cursor shapes with results worked out separately. Most well-formed cases go through
 * ExpectDecodes, which replays the same bytes in several piece sizes. The compressed encodings use
 * one deflater for each stream, in the order of the rectangles, because a later block builds on
 * those before it. The malformed cases expect an RfbError and a session that reports failure
 * afterwards. JPEG data goes to a stub, so no picture is really decompressed here.
 */
#include <gtest/gtest.h>

#include <random>

#include "RfbTestSupport.h"
#include "rfb/RfbError.h"

using rfb_test::Bytes;
using rfb_test::Picture;
namespace enc = rfb::encoding;

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00,
                        kWhite = 0xFFFFFF, kGrey = 0x808080;

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A Raw update that paints the whole desktop with distinct pixels, and the picture of it.
std::uint32_t Distinct(int x, int y) { return static_cast<std::uint32_t>(0x010000 * (x + 1) + 0x000100 * (y + 1) + 0x40); }
// The column goes into red and the row into green, so a wrong pixel tells where it came from: (2,
// 1) is 0x030240. The fixed blue keeps each pixel apart from an unpainted 0.
Bytes DistinctUpdate(int width, int height) {
    Bytes bytes;
    bytes.UpdateHeader(1).RectHeader(0, 0, width, height, enc::kRaw);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) bytes.Pixel(Distinct(x, y));
    }
    return bytes;
}
Picture DistinctPicture(int width, int height) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.Set(x, y, Distinct(x, y));
    }
    return picture;
}

// Records the JPEG data it is given and paints its area grey.
class StubJpeg : public rfb::JpegDecoder {
public:
    bool Decode(const std::uint8_t* data, std::size_t size, rfb::PixelBuffer& target, const rfb::Rect& area) override {
        received.assign(data, data + size);
        areas.push_back(area);
        // Empty data is recorded before it is refused, so a test can still see that the call
        // happened.
        if (size == 0) return false;
        target.Fill(area, kGrey);
        return true;
    }
    std::vector<std::uint8_t> received;
    std::vector<rfb::Rect> areas;
};

struct DecoderCase {
    std::string name;
    int width;
    int height;
    std::vector<std::uint8_t> updates;  // after the handshake
    Picture expected;
    // Compared with the last damage reported; an empty list leaves damage unchecked.
    std::vector<rfb::Rect> damage;
};

// Uses a fresh session and stub for each piece size, since streams and framebuffer keep state
// between updates. Pieces of 1 and 3 bytes split headers, lengths and pixels, so a decoder must
// wait for the rest and still give the same picture.
void ExpectDecodes(const DecoderCase& c) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
        SCOPED_TRACE(c.name + ", pieces of " + std::to_string(piece));
        StubJpeg jpeg;
        rfb::SessionOptions options;
        options.jpeg = &jpeg;
        rfb_test::ConnectedSession connected(c.width, c.height, options);
        connected.Feed(c.updates, piece);
        // The loops below index rows by the expected width, so a framebuffer of another width
        // would have the wrong pixels compared.
        ASSERT_EQ(connected.listener.framebuffer->View().Width(), c.expected.width);
        const auto pixels = rfb_test::FramebufferPixels(connected.listener);
        for (int y = 0; y < c.expected.height; ++y) {
            for (int x = 0; x < c.expected.width; ++x) {
                ASSERT_EQ(pixels[std::size_t(y) * c.expected.width + x], c.expected.At(x, y)) << "at " << x << "," << y;
            }
        }
        if (!c.damage.empty()) {
            // Takes as many entries from the end as the case names: earlier updates, such as the
            // one that paints the desktop before a copy, leave damage of their own in front.
            const std::vector<rfb::Rect> tail(connected.listener.damage.end() - static_cast<std::ptrdiff_t>(c.damage.size()),
                                              connected.listener.damage.end());
            EXPECT_EQ(tail, c.damage);
        }
        EXPECT_FALSE(connected.session.HasFailed());
    }
}

}  // namespace

// Pixels arrive row by row: the first three fill (2, 1) to (4, 1), the other three the row below.
// The empty second rectangle has to pass without adding damage, since the expected entry must be
// the last one.
TEST(RfbDecoders, Raw) {
    Bytes update;
    update.UpdateHeader(2).RectHeader(2, 1, 3, 2, enc::kRaw);
    for (std::uint32_t p : {kRed, kGreen, kBlue, kYellow, kWhite, kGrey}) update.Pixel(p);
    update.RectHeader(5, 4, 0, 0, enc::kRaw);  // empty: no data
    Picture expected(6, 5);
    expected.Set(2, 1, kRed).Set(3, 1, kGreen).Set(4, 1, kBlue).Set(2, 2, kYellow).Set(3, 2, kWhite).Set(4, 2, kGrey);
    ExpectDecodes({"raw", 6, 5, update, expected, {{2, 1, 3, 2}}});
}

TEST(RfbDecoders, CopyRectWithOverlap) {
    const Picture before = DistinctPicture(6, 5);
    // The four offsets overlap in different directions. Copying right or down in plain order would
    // overwrite source pixels before they are read: from (0, 0) to (2, 0), column 2 is written
    // before it is needed as the source of column 4.
    for (const auto& [dx, dy, sx, sy] : std::vector<std::array<int, 4>>{{1, 1, 0, 0}, {0, 0, 1, 1}, {0, 1, 0, 0}, {2, 0, 0, 0}}) {
        Picture expected = before;
        for (int y = 0; y < 3; ++y) {
            // Reads from the untouched picture, so the result is as if the source had been set
            // aside first.
            for (int x = 0; x < 4; ++x) expected.Set(dx + x, dy + y, before.At(sx + x, sy + y));
        }
        const Bytes copy = Bytes().UpdateHeader(1).RectHeader(dx, dy, 4, 3, enc::kCopyRect).U16(sx).U16(sy);
        ExpectDecodes({"copy to " + std::to_string(dx) + "," + std::to_string(dy), 6, 5,
                       Concat({DistinctUpdate(6, 5), copy}), expected, {{dx, dy, 4, 3}}});
    }
}

// After the sub-rectangle count and the background colour, each sub-rectangle gives a colour and
// then x, y, width and height relative to the rectangle's corner. The green one at 3,2 in a
// rectangle at 1,1 lands at 4,3.
TEST(RfbDecoders, Rre) {
    const Bytes update = Bytes()
                             .UpdateHeader(1)
                             .RectHeader(1, 1, 6, 5, enc::kRre)
                             .U32(2)
                             .Pixel(kBlue)
                             .Pixel(kRed).U16(0).U16(0).U16(2).U16(2)
                             .Pixel(kGreen).U16(3).U16(2).U16(3).U16(3);
    Picture expected(8, 7);
    expected.Fill(1, 1, 6, 5, kBlue).Fill(1, 1, 2, 2, kRed).Fill(4, 3, 3, 3, kGreen);
    ExpectDecodes({"rre", 8, 7, update, expected, {{1, 1, 6, 5}}});
}

// Each tile opens with a flag byte: 1 raw, 2 background, 4 foreground, 8 sub-rectangles, 16 a
// colour for each of them. A sub-rectangle's place takes two bytes, x and y in the nibbles of the
// first, width and height less one in the second: 0x23 0x34 is 4x5 at 2,3, and 0xA0 0x5F is 6x16
// at 10,0.
TEST(RfbDecoders, HextileTilesCarryTheirColours) {
    // An 18x17 rectangle: tiles of 16x16, 2x16, 16x1 and 2x1.
    const Bytes update = Bytes()
                             .UpdateHeader(1)
                             .RectHeader(1, 2, 18, 17, enc::kHextile)
                             // background and foreground, two foreground sub-rectangles
                             .U8(2 | 4 | 8).Pixel(kRed).Pixel(kGreen).U8(2).U8(0x23).U8(0x34).U8(0xA0).U8(0x5F)
                             // nothing specified: the background carries over
                             .U8(0)
                             // one coloured sub-rectangle on the carried background
                             .U8(8 | 16).U8(1).Pixel(kBlue).U8(0x00).U8(0x20)
                             // raw
                             .U8(1).Pixel(kYellow).Pixel(kWhite);
    Picture expected(20, 20);
    expected.Fill(1, 2, 16, 16, kRed).Fill(1 + 2, 2 + 3, 4, 5, kGreen).Fill(1 + 10, 2, 6, 16, kGreen);
    // The second tile's flags are 0, so it must repeat the red of the tile before; a decoder that
    // resets its colours at each tile fails here.
    expected.Fill(17, 2, 2, 16, kRed);
    // The third tile starts 16 rows down, at y 18. Its background is still red, and 0x00 0x20
    // makes a 3x1 blue bar at its left end.
    expected.Fill(1, 18, 16, 1, kRed).Fill(1, 18, 3, 1, kBlue);
    expected.Set(17, 18, kYellow).Set(18, 18, kWhite);
    ExpectDecodes({"hextile", 20, 20, update, expected, {{1, 2, 18, 17}}});
}

// Both rectangles share one deflater, so the second block has no zlib header of its own and may
// refer back to the first. Inflating it afresh would fail.
TEST(RfbDecoders, ZlibContinuesItsStreamAcrossRectangles) {
    rfb_test::Deflater deflater;
    Bytes first;
    for (int i = 0; i < 12; ++i) first.Pixel(i % 2 ? kRed : kBlue);
    Bytes second;
    // Four neighbouring shades, 0x00FF00 to 0x00FF03, so that swapped pixels show.
    for (int i = 0; i < 4; ++i) second.Pixel(kGreen + static_cast<std::uint32_t>(i));
    const auto firstBlock = deflater.Block(first);
    const auto secondBlock = deflater.Block(second);
    const Bytes update = Bytes()
                             .UpdateHeader(2)
                             .RectHeader(0, 0, 4, 3, enc::kZlib).U32(static_cast<std::uint32_t>(firstBlock.size())).Raw(firstBlock)
                             .RectHeader(4, 1, 2, 2, enc::kZlib).U32(static_cast<std::uint32_t>(secondBlock.size())).Raw(secondBlock);
    Picture expected(6, 5);
    for (int i = 0; i < 12; ++i) expected.Set(i % 4, i / 4, i % 2 ? kRed : kBlue);
    for (int i = 0; i < 4; ++i) expected.Set(4 + i % 2, 1 + i / 2, kGreen + static_cast<std::uint32_t>(i));
    ExpectDecodes({"zlib", 6, 5, update, expected, {{0, 0, 4, 3}, {4, 1, 2, 2}}});
}

// A tile's first byte picks its kind: 0 raw, 1 a single colour, 2 to 16 a packed palette of that
// size, 128 plain runs, 130 and up runs over a palette of that number less 128. Run lengths are
// coded less one, so 99 stands for 100 pixels.
TEST(RfbDecoders, ZrleTileKinds) {
    // A 134x2 rectangle: tiles 64x2, 64x2 and 6x2.
    Bytes tiles;
    // 100 and 28 make up the 128 pixels of a 64x2 tile; the red run goes on 36 pixels into the
    // second row.
    tiles.U8(128).Cpixel(kRed).U8(99).Cpixel(kGreen).U8(27);                 // plain runs: 100 red, 28 green
    // The top bit of an index byte says that a run length follows: 0x80 63 is 64 blue pixels, 0x81
    // 62 is 63 yellow ones, and the bare 0x01 is the last yellow pixel.
    tiles.U8(130).Cpixel(kBlue).Cpixel(kYellow).U8(0x80).U8(63).U8(0x81).U8(62).U8(0x01);  // palette runs
    // Three colours need 2 bits a pixel, and each row is padded to whole bytes. 0x18 0x60 reads 00
    // 01 10 00 01 10 and four bits of padding; 0xAA 0xA0 is index 2 six times.
    tiles.U8(3).Cpixel(kRed).Cpixel(kGreen).Cpixel(kBlue).U8(0x18).U8(0x60).U8(0xAA).U8(0xA0);  // packed, 2 bits
    // Two more rectangles in the same stream: a solid tile, a raw tile.
    rfb_test::Deflater deflater;
    // The blocks have to be made in the order they are sent, since each continues the deflater's
    // state from the one before.
    const auto block1 = deflater.Block(tiles);
    const auto block2 = deflater.Block(Bytes().U8(1).Cpixel(kWhite));
    const auto block3 = deflater.Block(Bytes().U8(0).Cpixel(kRed).Cpixel(kGreen));
    const Bytes update = Bytes()
                              .UpdateHeader(3)
                              .RectHeader(0, 0, 134, 2, enc::kZrle).U32(static_cast<std::uint32_t>(block1.size())).Raw(block1)
                              .RectHeader(0, 2, 64, 3, enc::kZrle).U32(static_cast<std::uint32_t>(block2.size())).Raw(block2)
                              .RectHeader(100, 3, 2, 1, enc::kZrle).U32(static_cast<std::uint32_t>(block3.size())).Raw(block3);
    Picture expected(140, 6);
    for (int i = 0; i < 128; ++i) expected.Set(i % 64, i / 64, i < 100 ? kRed : kGreen);
    for (int i = 0; i < 128; ++i) expected.Set(64 + i % 64, i / 64, i < 64 ? kBlue : kYellow);
    const std::uint32_t palette[] = {kRed, kGreen, kBlue};
    for (int x = 0; x < 6; ++x) expected.Set(128 + x, 0, palette[x % 3]).Set(128 + x, 1, kBlue);
    expected.Fill(0, 2, 64, 3, kWhite).Set(100, 3, kRed).Set(101, 3, kGreen);
    ExpectDecodes({"zrle", 140, 6, update, expected, {{0, 0, 134, 2}, {0, 2, 64, 3}, {100, 3, 2, 1}}});
}

namespace {

// Tight's gradient filter, forward: each component minus its clamped prediction.
std::vector<std::uint8_t> GradientResiduals(const Picture& picture) {
    auto component = [&](int x, int y, int c) -> int {
        // Neighbours left of or above the picture count as 0, so the first pixel is sent as it is.
        if (x < 0 || y < 0) return 0;
        return static_cast<int>((picture.At(x, y) >> (16 - 8 * c)) & 0xFF);  // R, G, B
    };
    std::vector<std::uint8_t> out;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Left plus above minus above-left can leave the range of a byte. At (1, 1) of the
                // picture in the Tight test, red gives 16 + 0 - 255 = -239, clamped to 0, and
                // green 240 + 255 - 0 = 495, clamped to 255.
                const int prediction =
                    std::clamp(component(x - 1, y, c) + component(x, y - 1, c) - component(x - 1, y - 1, c), 0, 255);
                // The difference wraps to a byte: 0 against a prediction of 255 is -255, stored as
                // 1, and adding modulo 256 gives 0 again.
                out.push_back(static_cast<std::uint8_t>(component(x, y, c) - prediction));
            }
        }
    }
    return out;
}

// The top bit of the first and second byte says that another follows. 18000 becomes 0xD0 0x8C
// 0x01: the low seven bits 0x50, the next seven 0x0C, then 1. The third byte has no such bit,
// which limits lengths to 22 bits, at most 4194303.
std::vector<std::uint8_t> CompactLength(std::size_t length) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(length & 0x7F)};
    if (length > 0x7F) {
        bytes[0] |= 0x80;
        bytes.push_back(static_cast<std::uint8_t>((length >> 7) & 0x7F));
        if (length > 0x3FFF) {
            bytes[1] |= 0x80;
            bytes.push_back(static_cast<std::uint8_t>(length >> 14));
        }
    }
    return bytes;
}

// The length in front counts the compressed bytes, not those of the data.
std::vector<std::uint8_t> TightCompressed(rfb_test::Deflater& stream, const std::vector<std::uint8_t>& data) {
    const auto block = stream.Block(data);
    return Concat({CompactLength(block.size()), block});
}

}  // namespace

// Each rectangle starts with a control byte. 0x80 is a fill; in the others here the low four bits
// reset streams, the next two choose the stream, and 0x40 says that a filter byte follows: 1 for
// palette, 2 for gradient. Without it the copy filter applies. Rectangles paint over earlier ones,
// so expected has to be changed in the same order as update.
TEST(RfbDecoders, TightFillCopyPaletteAndGradient) {
    rfb_test::Deflater stream0;
    rfb_test::Deflater stream1;
    rfb_test::Deflater stream2;
    Picture expected(12, 10);
    Bytes update;
    update.UpdateHeader(8);
    // Fill.
    update.RectHeader(0, 0, 12, 10, enc::kTight).U8(0x80).Tpixel(kYellow);
    expected.Fill(0, 0, 12, 10, kYellow);
    // Copy filter, under 12 bytes: sent as it is.
    update.RectHeader(0, 0, 2, 1, enc::kTight).U8(0x00).Tpixel(kRed).Tpixel(0x123456);
    // Two pixels of three bytes are 6 bytes, so neither a length nor a zlib stream is involved.
    expected.Set(0, 0, kRed).Set(1, 0, 0x123456);
    // Copy filter, compressed in stream 0.
    Bytes copyData;
    // 24 bytes reach the limit of 12, so this block goes through stream 0 and leaves the state
    // that a later rectangle continues.
    for (int i = 0; i < 8; ++i) copyData.Tpixel(0x010203 * static_cast<std::uint32_t>(i + 1));
    update.RectHeader(2, 0, 4, 2, enc::kTight).U8(0x00).Raw(TightCompressed(stream0, copyData));
    for (int i = 0; i < 8; ++i) expected.Set(2 + i % 4, i / 4, 0x010203 * static_cast<std::uint32_t>(i + 1));
    // Two-colour palette, 1 bit a pixel, rows padded: 10x2 makes 4 bytes, sent as they are.
    update.RectHeader(0, 3, 10, 2, enc::kTight).U8(0x40).U8(1).U8(1).Tpixel(kBlue).Tpixel(kWhite)
        .U8(0xA5).U8(0xC0).U8(0x01).U8(0x40);
    // 0xA5 0xC0 is 10100101 11000000: the first ten bits are the row, the other six padding. Index
    // 1 is the second palette colour, white.
    const char* rows[] = {"1010010111", "0000000101"};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 10; ++x) expected.Set(x, 3 + y, rows[y][x] == '1' ? kWhite : kBlue);
    }
    // Three-colour palette, a byte a pixel, compressed in stream 1.
    std::vector<std::uint8_t> indices;
    // 16 one-byte indices are over the 12-byte limit, so they are compressed. The palette size is
    // sent less one: the 2 below means three colours.
    for (int i = 0; i < 16; ++i) indices.push_back(static_cast<std::uint8_t>(i % 3));
    update.RectHeader(8, 0, 4, 4, enc::kTight).U8(0x50).U8(1).U8(2).Tpixel(kRed).Tpixel(kGreen).Tpixel(kBlue)
        .Raw(TightCompressed(stream1, indices));
    const std::uint32_t palette[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 16; ++i) expected.Set(8 + i % 4, i / 4, palette[i % 3]);
    // Gradient filter in stream 2, with values that clamp the prediction.
    Picture gradient(5, 3);
    // The jumps between full and zero components drive predictions below 0 and above 255, which a
    // smooth picture would not do.
    const std::uint32_t values[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x10F0E0, 0xFFFFFF,
                                    0x000000, 0x808080, 0x7F00FF, 0x010101, 0xFEFEFE, 0x00FF00, 0x123456, 0xABCDEF};
    for (int i = 0; i < 15; ++i) gradient.Set(i % 5, i / 5, values[i]);
    update.RectHeader(0, 5, 5, 3, enc::kTight).U8(0x60).U8(2).Raw(TightCompressed(stream2, GradientResiduals(gradient)));
    for (int i = 0; i < 15; ++i) expected.Set(i % 5, 5 + i / 5, values[i]);
    // Stream 0 again, continued; then reset and started afresh.
    update.RectHeader(6, 5, 4, 2, enc::kTight).U8(0x00).Raw(TightCompressed(stream0, copyData));
    // The pixels equal those of the first compressed rectangle, but their block continues stream 0
    // and does not stand alone.
    for (int i = 0; i < 8; ++i) expected.Set(6 + i % 4, 5 + i / 4, 0x010203 * static_cast<std::uint32_t>(i + 1));
    // A new deflater begins with a new zlib header, which the decoder can take only after dropping
    // its old state for stream 0. The lowest bit of the control byte 0x01 below asks for that.
    rfb_test::Deflater fresh0;
    Bytes resetData;
    for (int i = 0; i < 6; ++i) resetData.Tpixel(kWhite - static_cast<std::uint32_t>(i));
    update.RectHeader(6, 8, 6, 1, enc::kTight).U8(0x01).Raw(TightCompressed(fresh0, resetData));
    for (int i = 0; i < 6; ++i) expected.Set(6 + i, 8, kWhite - static_cast<std::uint32_t>(i));
    ExpectDecodes({"tight", 12, 10, update, expected, {}});
}

TEST(RfbDecoders, TightLongDataUsesTwoAndThreeByteLengths) {
    // A fixed seed keeps the data the same from run to run, and with it the compressed lengths
    // checked below.
    std::mt19937 random(3);
    for (int height : {50, 60}) {  // 15000 and 18000 bytes: 2 and 3 length bytes
        rfb_test::Deflater stream;
        Picture expected(100, height);
        Bytes data;
        for (int i = 0; i < 100 * height; ++i) {
            const std::uint32_t pixel = random() & 0xFFFFFF;
            data.Tpixel(pixel);
            expected.Set(i % 100, i / 100, pixel);
        }
        const auto compressed = TightCompressed(stream, data);
        // Random pixels do not compress: the length needs the third byte only above 16383.
        ASSERT_TRUE(compressed[0] & 0x80);
        // Checks the test's own data: if both heights gave the same form of length, decoding would
        // still pass but one form would go untested.
        ASSERT_EQ((compressed[1] & 0x80) != 0, height == 60);
        const Bytes update = Bytes().UpdateHeader(1).RectHeader(0, 0, 100, height, enc::kTight).U8(0x00).Raw(compressed);
        ExpectDecodes({"tight long " + std::to_string(height), 100, height, update, expected, {}});
    }
}

// Tight's compact length: 7 bits a byte, low first, all 8 of the third.
Bytes& CompactLength(Bytes& bytes, std::size_t length) {
    // Gives the same bytes as the overload above, but appends them to a message and returns it, so
    // that the picture can be chained on.
    bytes.U8((length & 0x7F) | (length > 0x7F ? 0x80 : 0));
    if (length > 0x7F) {
        bytes.U8(((length >> 7) & 0x7F) | (length > 0x3FFF ? 0x80 : 0));
        if (length > 0x3FFF) bytes.U8((length >> 14) & 0xFF);
    }
    return bytes;
}

Bytes TightJpegUpdate(const rfb::Rect& rect, const std::vector<std::uint8_t>& picture) {
    Bytes update;
    // Control byte 0x90 marks JPEG. The picture follows its length as it is, with no zlib stream
    // around it.
    update.UpdateHeader(1).RectHeader(rect.x, rect.y, rect.width, rect.height, enc::kTight).U8(0x90);
    return CompactLength(update, picture.size()).Raw(picture);
}

TEST(RfbDecoders, TightJpegGoesToTheInjectedDecoder) {
    StubJpeg jpeg;
    rfb::SessionOptions options;
    options.jpeg = &jpeg;
    rfb_test::ConnectedSession connected(8, 8, options);
    const std::vector<std::uint8_t> picture = rfb_test::JpegPicture(4, 5);
    // Although fed byte by byte, the picture must reach the decoder complete and in a single call.
    connected.Feed(TightJpegUpdate({2, 3, 4, 5}, picture), 1);
    EXPECT_EQ(jpeg.received, picture);
    EXPECT_EQ(jpeg.areas, (std::vector<rfb::Rect>{{2, 3, 4, 5}}));
    EXPECT_EQ(connected.listener.At(2, 3), kGrey);
    // The last pixel of the area, at 2 + 4 - 1 and 3 + 5 - 1. Column 6 lies just outside and must
    // stay 0.
    EXPECT_EQ(connected.listener.At(5, 7), kGrey);
    EXPECT_EQ(connected.listener.At(6, 7), 0u);
}

// A hostile server's picture header claims another size (65500x65500 made
// the platform's decoder allocate some 4 GB and crash) or is malformed: the
// session fails with the decoder's message and the decoder never sees it.
TEST(RfbDecoders, TightJpegWhoseHeaderDoesNotFitNeverReachesTheDecoder) {
    using rfb_test::JoinParts;
    using rfb_test::JpegFrameBody;
    using rfb_test::JpegParts;
    const rfb::Rect rect{2, 3, 4, 5};
    // Drops one part before joining; the cases below use index 3 for the frame header and index 0
    // for the start marker.
    auto without = [](std::vector<std::vector<std::uint8_t>> parts, std::size_t index) {
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(index));
        return JoinParts(parts);
    };
    std::vector<std::uint8_t> truncated = rfb_test::JpegPicture(4, 5);
    // The update takes its length from the cut data, so the message itself is complete and just
    // the picture inside it is short.
    truncated.resize(60);
    // The size must match the rectangle in both directions: 5x4 has the same 20 pixels as 4x5, so
    // comparing areas would let it through.
    const struct {
        const char* name;
        std::vector<std::uint8_t> picture;
    } cases[] = {
        {"65500x65500", rfb_test::JpegPicture(65500, 65500)},
        {"40000x40000", rfb_test::JpegPicture(40000, 40000)},
        {"width and height swapped", rfb_test::JpegPicture(5, 4)},
        {"one row more", rfb_test::JpegPicture(4, 6)},
        {"truncated header", truncated},
        {"no SOF", without(JpegParts(0xC0, JpegFrameBody(4, 5, 3)), 3)},
        {"no SOI", without(JpegParts(0xC0, JpegFrameBody(4, 5, 3)), 0)},
        {"progressive", JoinParts(JpegParts(0xC2, JpegFrameBody(4, 5, 3)))},
        {"four components", JoinParts(JpegParts(0xC0, JpegFrameBody(4, 5, 4)))},
        {"SOI and EOI only", {0xFF, 0xD8, 0xFF, 0xD9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StubJpeg jpeg;
        rfb::SessionOptions options;
        options.jpeg = &jpeg;
        rfb_test::ConnectedSession connected(8, 8, options);
        try {
            connected.Feed(TightJpegUpdate(rect, c.picture), 3);
            ADD_FAILURE() << "no error";
        } catch (const rfb::RfbError& error) {
            EXPECT_EQ(error.Kind(), rfb::ErrorKind::Protocol);
            EXPECT_STREQ(error.what(), "The server sent a JPEG picture that does not decode.");
        }
        EXPECT_TRUE(connected.session.HasFailed());
        // The stub records the area of each call, refused ones too, so an empty list means that
        // the header was checked first.
        EXPECT_TRUE(jpeg.areas.empty()) << "the decoder was called";
    }
}

// For cursors the rectangle's x and y carry the hot spot, not a place on the desktop. The mask
// decides which pixels show: those get alpha 0xFF, the others become 0 whatever colour was sent.
TEST(RfbDecoders, CursorShapes) {
    rfb_test::ConnectedSession connected(8, 8);
    Bytes update;
    update.UpdateHeader(3);
    // Rich cursor 3x2, hot spot 1,1: pixels then a mask whose rows are one byte.
    update.RectHeader(1, 1, 3, 2, enc::kCursor);
    for (std::uint32_t p : {kRed, kGreen, kBlue, kYellow, kWhite, 0x000001u}) update.Pixel(p);
    update.U8(0xA0).U8(0x60);  // 101, 011
    // X cursor 9x1 (rows of two bytes), hot spot beyond the size: clamped.
    update.RectHeader(20, 0, 9, 1, enc::kXCursor).U8(0xFF).U8(0).U8(0).U8(0).U8(0).U8(0xFF)
        .U8(0xF0).U8(0x80)    // picture: 1111 0000 1
        .U8(0xFF).U8(0x00);   // mask: first 8 shown
    // An empty cursor hides it.
    update.RectHeader(0, 0, 0, 0, enc::kCursor);
    connected.Feed(update, 1);
    // Stops here on a wrong count, because the lines below index the list.
    ASSERT_EQ(connected.listener.cursors.size(), 3u);
    const rfb::CursorShape& rich = connected.listener.cursors[0];
    EXPECT_EQ(rich.width, 3);
    EXPECT_EQ(rich.hotX, 1);
    EXPECT_EQ(rich.hotY, 1);
    // The masks 101 and 011 hide green and yellow. The nearly black 0x000001 stays apart from a
    // hidden pixel through its alpha.
    EXPECT_EQ(rich.pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0, 0xFF0000FF, 0, 0xFFFFFFFF, 0xFF000001}));
    const rfb::CursorShape& x = connected.listener.cursors[1];
    // A hot spot at 20 in a cursor 9 wide is moved to the last column, 8.
    EXPECT_EQ(x.hotX, 8);
    EXPECT_EQ(x.hotY, 0);
    // Picture bits choose between the first colour, red, and the second, blue, so 1111 0000 gives
    // four of each. The ninth bit is set too, but the mask hides that pixel.
    EXPECT_EQ(x.pixels, (std::vector<std::uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF,
                                                    0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0}));
    EXPECT_EQ(connected.listener.cursors[2], rfb::CursorShape{});
    // Three cursor rectangles in one message count as one update.
    EXPECT_EQ(connected.listener.updates, 1);
}

// The desktop is 16x8. The raw rectangle ends at 10 + 7 = 17, past the width; the copy's source
// ends at 14 + 4 = 18; the RRE and Hextile sub-rectangles end at 3 + 2 = 5 in a rectangle 4 wide.
// The huge rectangle and the zlib length 0x7FFFFFFF come with no data behind them, so they must be
// refused at once: a decoder that waited for the data would report no error.
TEST(RfbDecoders, MalformedDataEndsTheSessionCleanly) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> update;
        // Protocol is for data that breaks the rules, Unsupported for what this session cannot
        // handle, such as encoding 99 or JPEG without a decoder.
        rfb::ErrorKind kind;
        std::string messagePart;
    } cases[] = {
        {"rectangle beyond the desktop", Bytes().UpdateHeader(1).RectHeader(10, 0, 7, 1, enc::kRaw), rfb::ErrorKind::Protocol,
         "outside its 16x8 desktop"},
        {"huge rectangle", Bytes().UpdateHeader(1).RectHeader(0, 0, 65535, 65535, enc::kHextile), rfb::ErrorKind::Protocol,
         "65535x65535"},
        {"copy from outside", Bytes().UpdateHeader(1).RectHeader(0, 0, 4, 4, enc::kCopyRect).U16(14).U16(0),
         rfb::ErrorKind::Protocol, "outside the desktop"},
        {"rre sub-rectangle outside", Bytes().UpdateHeader(1).RectHeader(0, 0, 4, 4, enc::kRre).U32(1).Pixel(0)
                                          .Pixel(1).U16(3).U16(0).U16(2).U16(1),
         rfb::ErrorKind::Protocol, "RRE sub-rectangle"},
        {"hextile sub-rectangle outside", Bytes().UpdateHeader(1).RectHeader(0, 0, 4, 4, enc::kHextile).U8(8).U8(1).U8(0x30).U8(0x10),
         rfb::ErrorKind::Protocol, "Hextile sub-rectangle"},
        {"unknown encoding", Bytes().UpdateHeader(1).RectHeader(0, 0, 1, 1, 99), rfb::ErrorKind::Unsupported, "encoding 99"},
        {"zlib garbage", Bytes().UpdateHeader(1).RectHeader(0, 0, 1, 1, enc::kZlib).U32(4).U32(0xDEADBEEF),
         rfb::ErrorKind::Protocol, "corrupt"},
        {"zlib length beyond reason", Bytes().UpdateHeader(1).RectHeader(0, 0, 1, 1, enc::kZlib).U32(0x7FFFFFFF),
         rfb::ErrorKind::Protocol, "longer than it can be"},
        {"tight unknown filter", Bytes().UpdateHeader(1).RectHeader(0, 0, 1, 1, enc::kTight).U8(0x40).U8(7),
         rfb::ErrorKind::Protocol, "unknown Tight filter"},
        {"tight png", Bytes().UpdateHeader(1).RectHeader(0, 0, 1, 1, enc::kTight).U8(0xA0), rfb::ErrorKind::Unsupported,
         "Tight compression"},
        {"tight jpeg without a decoder", Bytes().UpdateHeader(1).RectHeader(0, 0, 1, 1, enc::kTight).U8(0x90).U8(1).U8(0),
         rfb::ErrorKind::Unsupported, "JPEG"},
        {"cursor too large", Bytes().UpdateHeader(1).RectHeader(0, 0, 600, 2, enc::kCursor), rfb::ErrorKind::Protocol,
         "cursor larger"},
        {"desktop resized to nothing", Bytes().UpdateHeader(1).RectHeader(0, 0, 0, 5, enc::kDesktopSize),
         rfb::ErrorKind::Protocol, "impossible size: 0x5"},
        {"desktop too large", Bytes().UpdateHeader(1).RectHeader(0, 0, 60000, 60000, enc::kDesktopSize),
         rfb::ErrorKind::Protocol, "impossible size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new session, as the one before has failed.
        rfb_test::ConnectedSession connected(16, 8);
        try {
            connected.Feed(c.update);
            ADD_FAILURE() << "no error";
        } catch (const rfb::RfbError& error) {
            EXPECT_EQ(error.Kind(), c.kind);
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
        }
        EXPECT_TRUE(connected.session.HasFailed());
    }
}

// Here the compression and the lengths in front are in order and the fault lies in the inflated
// data, so it shows after inflating.
TEST(RfbDecoders, MalformedZrleAndTightData) {
    // A 4x2 rectangle is a single tile of 8 pixels. A run byte of 8 means 9 pixels, one past the
    // end, and a raw tile with one pixel ends seven short. In the packed tile 0xFF starts with
    // index 3, beyond a palette of three.
    auto zrle = [](const Bytes& tile) {
        rfb_test::Deflater stream;
        const auto block = stream.Block(tile);
        return Concat({Bytes().UpdateHeader(1).RectHeader(0, 0, 4, 2, enc::kZrle).U32(static_cast<std::uint32_t>(block.size())),
                       block});
    };
    // At 3 bytes a pixel, 8x8 needs 192 bytes and gets 20, while 4x4 needs 48 and gets 49, a
    // single byte too many.
    auto tight = [](int width, int height, const Bytes& head, const std::vector<std::uint8_t>& data) {
        rfb_test::Deflater stream;
        return Concat({Bytes().UpdateHeader(1).RectHeader(0, 0, width, height, enc::kTight), head,
                       TightCompressed(stream, data)});
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> update;
        std::string messagePart;
    } cases[] = {
        {"zrle unused kind", zrle(Bytes().U8(17)), "malformed ZRLE"},
        {"zrle kind 129", zrle(Bytes().U8(129)), "malformed ZRLE"},
        {"zrle run past the tile", zrle(Bytes().U8(128).Cpixel(1).U8(8)), "malformed ZRLE"},
        {"zrle palette index beyond", zrle(Bytes().U8(130).Cpixel(1).Cpixel(2).U8(5)), "malformed ZRLE"},
        {"zrle packed index beyond", zrle(Bytes().U8(3).Cpixel(1).Cpixel(2).Cpixel(3).U8(0xFF).U8(0).U8(0).U8(0)),
         "malformed ZRLE"},
        {"zrle ends early", zrle(Bytes().U8(0).Cpixel(1)), "ends before"},
        {"zrle more data than the tiles", zrle(Bytes().U8(1).Cpixel(1).Raw(std::vector<std::uint8_t>(5000, 0))), "inflates beyond"},
        {"tight data too short", tight(8, 8, Bytes().U8(0x00), std::vector<std::uint8_t>(20, 0)), "less data"},
        {"tight data too long", tight(4, 4, Bytes().U8(0x00), std::vector<std::uint8_t>(49, 0)), "inflates beyond"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rfb_test::ConnectedSession connected(16, 8);
        try {
            connected.Feed(c.update);
            ADD_FAILURE() << "no error";
        } catch (const rfb::RfbError& error) {
            // The table has no kind of its own, because all of these are broken data and none is a
            // missing feature.
            EXPECT_EQ(error.Kind(), rfb::ErrorKind::Protocol);
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
        }
    }
}

TEST(RfbPixelBuffer, RejectsEveryRectangleThatDoesNotFit) {
    rfb::OwnedPixelBuffer buffer(4, 3);
    // Covers negative origins, a negative size and overhang by a single column or row. In the last
    // one x + width overflows a 32-bit int, so a plain sum compared with the buffer's width would
    // not do.
    const rfb::Rect outside[] = {{-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, 5, 1}, {0, 0, 1, 4}, {3, 0, 2, 1},
                                 {0, 2, 1, 2}, {0, 0, -1, 1}, {4, 3, 1, 1}, {0x7FFFFFFF, 0, 2, 1}};
    for (const rfb::Rect& rect : outside) {
        EXPECT_FALSE(buffer.View().Contains(rect)) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
        EXPECT_THROW(buffer.View().Fill(rect, 1), rfb::RfbError);
    }
    // A block 2 wide at column 3 would cover columns 3 and 4, but the buffer's last column is 3.
    EXPECT_THROW(buffer.View().Copy({0, 0, 2, 2}, 3, 0), rfb::RfbError);
    // An empty rectangle may sit on the far corner, where the 1x1 one above is refused.
    EXPECT_TRUE(buffer.View().Contains({4, 3, 0, 0}));
    buffer.View().Fill({0, 0, 4, 3}, 7);
    EXPECT_EQ(buffer.Pixels(), std::vector<std::uint32_t>(12, 7));
}
