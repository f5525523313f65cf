/*
 * Pins down the bytes of a Windows icon file in three steps: premultiplied pixels are made
 * straight, one image is laid out as a 32-bit bitmap with its mask, and finished images are joined
 * behind a directory. Expected bytes and offsets are spelled out here, so a shift in the layout
 * fails at a known place. Input that cannot be stored is answered with an empty vector, which
 * callers have to check for.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/IconFile.h"

namespace {

// Little-endian, as icon fields are stored. at() throws past the end, so a buffer that is too
// short fails the test instead of reading stray memory.
std::uint32_t Read16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes.at(at) | (static_cast<std::uint32_t>(bytes.at(at + 1)) << 8);
}

std::uint32_t Read32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return Read16(bytes, at) | (Read16(bytes, at + 2) << 16);
}

}  // namespace

// Each channel becomes channel * 255 / alpha, rounded to nearest and held to 255. For 0x80402010
// the alpha is 128, so red 64 gives 127.5 and thus 0x80, and green 32 gives 63.75 and thus 0x40.
TEST(IconFile, UnpremultipliesEachColourByItsAlpha) {
    const struct {
        std::uint32_t premultiplied;
        std::uint32_t straight;
    } cases[] = {
        {0x00000000, 0x00000000},
        {0x00FFFFFF, 0x00000000},  // nothing to see: no colour either
        {0xFF123456, 0xFF123456},
        {0x80402010, 0x80804020},
        {0x01010101, 0x01FFFFFF},
        {0x40FF0000, 0x40FF0000},  // a channel above its alpha stays in range
        {0x7F3F7F00, 0x7F7EFF00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Unpremultiplied(c.premultiplied), c.straight) << std::hex << c.premultiplied;
    }
}

TEST(IconFile, BitmapHoldsItsRowsBottomFirstAndMasksTheTransparentPixels) {
    // 3 x 3: top row red, a transparent pixel in the middle, a half-seen
    // blue pixel at the bottom right.
    const std::vector<std::uint32_t> pixels = {
        0xFFFF0000, 0xFFFF0000, 0xFFFF0000,  //
        0xFF00FF00, 0x00000000, 0xFF00FF00,  //
        0x00000000, 0xFF000000, 0x800000FF,  //
    };
    const std::vector<std::uint8_t> image = IconBitmap(3, pixels);
    const std::size_t maskRow = 4;  // 3 bits padded to 4 bytes
    ASSERT_EQ(image.size(), 40u + 3 * 3 * 4 + 3 * maskRow);

    EXPECT_EQ(Read32(image, 0), 40u);
    EXPECT_EQ(Read32(image, 4), 3u);
    EXPECT_EQ(Read32(image, 8), 6u);  // colour rows and mask rows
    EXPECT_EQ(Read16(image, 12), 1u);
    EXPECT_EQ(Read16(image, 14), 32u);
    EXPECT_EQ(Read32(image, 16), 0u);

    // The first row stored is the picture's bottom one, B, G, R, A.
    const std::vector<std::uint8_t> bottom(image.begin() + 40, image.begin() + 52);
    EXPECT_EQ(bottom, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0x80}));
    // A colour row takes 3 * 4 = 12 bytes, so the rows start at 40, 52 and 64, and the mask begins
    // at 76.
    const std::vector<std::uint8_t> top(image.begin() + 64, image.begin() + 76);
    EXPECT_EQ(top, (std::vector<std::uint8_t>{0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}));

    // The mask, bottom row first, the leftmost pixel in the highest bit.
    const std::vector<std::uint8_t> mask(image.begin() + 76, image.end());
    // A set bit marks a pixel of alpha 0: the bottom row's first pixel gives 0x80, the middle
    // row's second 0x40. The half-seen blue pixel stays unmasked.
    EXPECT_EQ(mask, (std::vector<std::uint8_t>{0x80, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(IconFile, BitmapRefusesPixelsThatDoNotFitItsSize) {
    EXPECT_TRUE(IconBitmap(0, {}).empty());
    EXPECT_TRUE(IconBitmap(2, std::vector<std::uint32_t>(3)).empty());
    // The pixel count matches here, so only the side length above 256 can cause the refusal.
    EXPECT_TRUE(IconBitmap(257, std::vector<std::uint32_t>(257 * 257)).empty());
    EXPECT_EQ(IconBitmap(256, std::vector<std::uint32_t>(256 * 256)).size(), 40u + 256 * 256 * 4 + 256 * 32);
}

TEST(IconFile, DirectoryPointsAtEachImageInTurn) {
    const std::vector<IconImage> images = {
        {16, std::vector<std::uint8_t>(10, 0xAA)},
        {48, std::vector<std::uint8_t>(7, 0xBB)},
        {256, {0x89, 'P', 'N', 'G'}},
    };
    const std::vector<std::uint8_t> file = IconFile(images);
    ASSERT_EQ(file.size(), 6u + 3 * 16 + 10 + 7 + 4);
    EXPECT_EQ(Read16(file, 0), 0u);
    EXPECT_EQ(Read16(file, 2), 1u);
    EXPECT_EQ(Read16(file, 4), 3u);

    // Data follows the directory without gaps, so the images start at 54, 64 and 71.
    std::size_t expectedOffset = 6 + 3 * 16;
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(images[i].size);
        const std::size_t entry = 6 + i * 16;
        // The entry has one byte per side, so 256 is written as 0.
        const std::uint8_t side = images[i].size == 256 ? 0 : static_cast<std::uint8_t>(images[i].size);
        EXPECT_EQ(file[entry], side);
        EXPECT_EQ(file[entry + 1], side);
        EXPECT_EQ(file[entry + 2], 0);
        EXPECT_EQ(Read16(file, entry + 4), 1u);
        EXPECT_EQ(Read16(file, entry + 6), 32u);
        EXPECT_EQ(Read32(file, entry + 8), images[i].data.size());
        const std::size_t offset = Read32(file, entry + 12);
        EXPECT_EQ(offset, expectedOffset);
        const std::vector<std::uint8_t> stored(file.begin() + static_cast<std::ptrdiff_t>(offset),
                                               file.begin() + static_cast<std::ptrdiff_t>(offset + images[i].data.size()));
        EXPECT_EQ(stored, images[i].data);
        expectedOffset += images[i].data.size();
    }
}

TEST(IconFile, RefusesMissingOrOutOfRangeImages) {
    EXPECT_TRUE(IconFile({}).empty());
    EXPECT_TRUE(IconFile({{16, {}}}).empty());
    EXPECT_TRUE(IconFile({{0, {1}}}).empty());
    // One bad image refuses the whole file, even beside a good one.
    EXPECT_TRUE(IconFile({{16, {1}}, {300, {1}}}).empty());
}
