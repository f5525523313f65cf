// ZYWRLE: the wavelet synthesis over one tile, and ZYWRLE rectangles through
// the session (a raw tile holds a nested tile of coefficients; the level
// follows the quality level the viewer sent).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "RfbTestSupport.h"
#include "rfb/RfbError.h"
#include "rfb/Zywrle.h"

using rfb_test::Bytes;
namespace enc = rfb::encoding;

namespace {

// A coefficient as the server packs it into a pixel: U in the blue byte, Y in
// the green one, V in the red one, each a signed byte.
std::uint32_t Coefficient(int u, int y, int v) {
    return static_cast<std::uint32_t>(u & 0xFF) | (static_cast<std::uint32_t>(y & 0xFF) << 8) |
           (static_cast<std::uint32_t>(v & 0xFF) << 16);
}

constexpr std::uint32_t kMidGrey = 0x808080;  // Y 0, U 0, V 0

}  // namespace

TEST(Zywrle, TheCoarsestLowBandComesLastAndFillsAFlatTile) {
    // U -20, Y 10, V 30: y 138, u -40, v 60, g = 138 - (20 >> 2) = 133,
    // b = 93, r = 193.
    // The low band is (8 >> level)^2 coefficients at the end of the stream.
    for (int level : {1, 2, 3}) {
        std::vector<std::uint32_t> tile(8 * 8, 0);
        const std::size_t lowBand = static_cast<std::size_t>((8 >> level) * (8 >> level));
        std::fill(tile.end() - static_cast<std::ptrdiff_t>(lowBand), tile.end(), Coefficient(-20, 10, 30));
        rfb::ZywrleSynthesize(tile.data(), 8, 8, level);
        for (std::size_t i = 0; i < tile.size(); ++i) {
            ASSERT_EQ(tile[i], 0xC1855Du) << "level " << level << ", pixel " << i;
        }
    }
}

TEST(Zywrle, BandsComeFinestFirstInTheirOrder) {
    // 2x2 at level 1: HH, the vertical band, the horizontal band, LL. A
    // horizontal detail of Y 4 over a mid-grey LL splits the tile into a
    // brighter left and a darker right column, the same in both rows.
    std::vector<std::uint32_t> tile = {0, 0, Coefficient(0, 4, 0), 0};
    rfb::ZywrleSynthesize(tile.data(), 2, 2, 1);
    EXPECT_EQ(tile, (std::vector<std::uint32_t>{0x848484, 0x7C7C7C, 0x848484, 0x7C7C7C}));

    // The same detail as the vertical band: brighter top, darker bottom row.
    tile = {0, Coefficient(0, 4, 0), 0, 0};
    rfb::ZywrleSynthesize(tile.data(), 2, 2, 1);
    EXPECT_EQ(tile, (std::vector<std::uint32_t>{0x848484, 0x848484, 0x7C7C7C, 0x7C7C7C}));
}

TEST(Zywrle, PixelsBeyondTheAlignedBlockTravelUntouched) {
    const struct {
        int width;
        int height;
        int level;
    } cases[] = {{5, 3, 1}, {7, 6, 2}, {64, 13, 3}, {3, 9, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " level " << c.level);
        const int alignedWidth = c.width & ~((1 << c.level) - 1);
        const int alignedHeight = c.height & ~((1 << c.level) - 1);
        const std::size_t coefficients = static_cast<std::size_t>(alignedWidth) * alignedHeight;
        std::vector<std::uint32_t> tile(static_cast<std::size_t>(c.width) * c.height, 0);
        // After the all-zero coefficients: distinct pixels, numbered from 1.
        std::iota(tile.begin() + static_cast<std::ptrdiff_t>(coefficients), tile.end(), 0xAB0001u);
        rfb::ZywrleSynthesize(tile.data(), c.width, c.height, c.level);

        std::uint32_t next = 0xAB0001;
        auto at = [&](int x, int y) { return tile[static_cast<std::size_t>(y) * c.width + x]; };
        for (int y = 0; y < alignedHeight; ++y) {
            for (int x = 0; x < alignedWidth; ++x) ASSERT_EQ(at(x, y), kMidGrey) << x << "," << y;
        }
        for (int y = 0; y < alignedHeight; ++y) {  // right strip
            for (int x = alignedWidth; x < c.width; ++x) ASSERT_EQ(at(x, y), next++) << x << "," << y;
        }
        for (int y = alignedHeight; y < c.height; ++y) {  // bottom strip
            for (int x = 0; x < alignedWidth; ++x) ASSERT_EQ(at(x, y), next++) << x << "," << y;
        }
        for (int y = alignedHeight; y < c.height; ++y) {  // corner
            for (int x = alignedWidth; x < c.width; ++x) ASSERT_EQ(at(x, y), next++) << x << "," << y;
        }
    }
}

TEST(Zywrle, TilesNarrowerThanOneBlockStayAsSent) {
    for (const auto& [width, height, level] : std::vector<std::array<int, 3>>{{1, 5, 1}, {6, 3, 2}, {7, 7, 3}}) {
        std::vector<std::uint32_t> tile(static_cast<std::size_t>(width) * height);
        std::iota(tile.begin(), tile.end(), 0x010203u);
        const auto sent = tile;
        rfb::ZywrleSynthesize(tile.data(), width, height, level);
        EXPECT_EQ(tile, sent) << width << "x" << height << " level " << level;
    }
}

namespace {

// One ZYWRLE rectangle whose tiles are given inflated.
Bytes ZywrleRect(rfb_test::Deflater& stream, int x, int y, int width, int height, const Bytes& tiles) {
    const auto block = stream.Block(tiles);
    return Bytes().RectHeader(x, y, width, height, enc::kZywrle).U32(static_cast<std::uint32_t>(block.size())).Raw(block);
}

}  // namespace

TEST(Zywrle, RawTilesNestCoefficientsOtherKindsArePixels) {
    rfb::SessionOptions options;
    options.encodings = {enc::kZywrle, enc::kQualityLevel0 + 9};  // level 1
    rfb_test::ConnectedSession connected(4, 4, options);
    rfb_test::Deflater stream;
    // Top half: a raw tile holding a solid tile of the zero coefficient (mid
    // grey, not black). Bottom half: a solid red tile, drawn as it is.
    Bytes update = Bytes().UpdateHeader(2);
    update.Raw(ZywrleRect(stream, 0, 0, 4, 2, Bytes().U8(0).U8(1).Cpixel(0)));
    update.Raw(ZywrleRect(stream, 0, 2, 4, 2, Bytes().U8(1).Cpixel(0xFF0000)));
    connected.Feed(update, 3);
    const auto pixels = rfb_test::FramebufferPixels(connected.listener);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(pixels[i], i < 8 ? kMidGrey : 0xFF0000u) << i;
}

TEST(Zywrle, TheLevelFollowsTheQualityLevelSentLast) {
    // An 8x8 tile whose only non-zero coefficient is the last one: the
    // coarsest low band at level 3, a fine detail at level 1.
    Bytes coefficients = Bytes().U8(0).U8(0);  // raw tile, nested raw tile
    for (int i = 0; i < 63; ++i) coefficients.Cpixel(0);
    coefficients.Cpixel(Coefficient(-20, 10, 30));

    rfb::SessionOptions options;
    options.encodings = {enc::kZywrle, enc::kQualityLevel0 + 9};
    rfb_test::ConnectedSession connected(8, 8, options);
    rfb_test::Deflater stream;
    connected.Feed(Bytes().UpdateHeader(1).Raw(ZywrleRect(stream, 0, 0, 8, 8, coefficients)));
    auto pixels = rfb_test::FramebufferPixels(connected.listener);
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), 0xC1855Du), 64) << "level 1 makes a detail, not a flat tile";

    connected.session.SetEncodings({enc::kZywrle, enc::kQualityLevel0 + 1});  // level 3
    connected.Feed(Bytes().UpdateHeader(1).Raw(ZywrleRect(stream, 0, 0, 8, 8, coefficients)));
    pixels = rfb_test::FramebufferPixels(connected.listener);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xC1855Du), 64);
}

TEST(Zywrle, MalformedNestedTilesFailTheSession) {
    rfb::SessionOptions options;
    options.encodings = {enc::kZywrle};
    for (const Bytes& tiles : {Bytes().U8(0).U8(17), Bytes().U8(0).U8(0).Cpixel(0), Bytes().U8(0)}) {
        rfb_test::ConnectedSession connected(4, 4, options);
        rfb_test::Deflater stream;
        EXPECT_THROW(connected.Feed(Bytes().UpdateHeader(1).Raw(ZywrleRect(stream, 0, 0, 4, 2, tiles))), rfb::RfbError);
        EXPECT_TRUE(connected.session.HasFailed());
    }
}
