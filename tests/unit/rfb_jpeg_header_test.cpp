/*
 * Checks the JPEG header reader on pictures built part by part in memory. Small helpers drop,
 * insert or cut parts of a good baseline picture, so that most faulty cases differ from a readable
 * one in a known place. One test runs a table of pictures through ReadJpegFrame, compares fault,
 * size and component count, and then reads the shorter prefixes of the same bytes. The other asks
 * JpegFits whether a picture's header matches a given rectangle.
 */
#include <gtest/gtest.h>

#include "RfbTestSupport.h"
#include "rfb/JpegHeader.h"

using rfb::JpegFault;
using rfb_test::JoinParts;
using rfb_test::JpegFrameBody;
using rfb_test::JpegParts;
using rfb_test::JpegPicture;
using rfb_test::JpegSegment;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Parts = std::vector<Bytes>;

// The picture's parts in order: 0 SOI, 1 APP0, 2 DQT, 3 SOF, 4 DHT, 5 SOS, 6 scan and EOI.
Parts Baseline(int width, int height, int components = 3) { return JpegParts(0xC0, JpegFrameBody(width, height, components)); }

// Takes the parts by value, so the caller's picture stays whole for the next case. The index must
// name an existing part: erasing at end() is undefined.
Parts Without(Parts parts, std::size_t index) {
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(index));
    return parts;
}

// The new part goes in front of part `index` and the later parts move up by one. Nested calls
// insert at the higher index first: with 3 and then 1, both numbers still refer to the original
// picture.
Parts Inserted(Parts parts, std::size_t index, Bytes part) {
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(index), std::move(part));
    return parts;
}

Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// The baseline picture's bytes up to and including part `last`.
Bytes Through(const Parts& parts, std::size_t last) { return JoinParts(Parts(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(last) + 1)); }

// The numbers default to 0 and the faulty cases leave them out, so those cases also require that a
// rejected header reports no size or components, even when the fault comes after a readable frame.
struct HeaderCase {
    const char* name;
    Bytes data;
    JpegFault fault;
    int width = 0;
    int height = 0;
    int components = 0;
};

TEST(RfbJpegHeader, ReadsTheFrameOrNamesTheFault) {
    const Parts good = Baseline(64, 48);
    Bytes frameTooLong = JpegFrameBody(64, 48, 3);
    frameTooLong.push_back(0);
    Bytes zeroLength = Through(good, 2);
    // A segment's length field counts its own two bytes, so the 1 given here is impossible.
    zeroLength.insert(zeroLength.end(), {0xFF, 0xE1, 0x00, 0x01});
    Bytes hugeLength = Through(good, 0);
    hugeLength.insert(hugeLength.end(), {0xFF, 0xE1, 0xFF, 0xFF, 0x00});
    Bytes badSampling = JpegFrameBody(8, 8, 1);
    // Offset 7 is the first component's sampling byte: 1 byte of precision, 2 of height, 2 of
    // width, 1 for the count and 1 for the component's id come before it. JPEG allows factors 1 to
    // 4.
    badSampling[7] = 0x51;  // horizontal factor 5
    // Reading succeeds once the scan header is reached, which is why the picture ending with part
    // 5 is good and the one ending with part 3 is truncated. An end marker is judged by what came
    // before it: NoFrame without a frame, Truncated with one.
    const HeaderCase cases[] = {
        {"baseline colour", JoinParts(good), JpegFault::None, 64, 48, 3},
        {"baseline grey", JoinParts(Baseline(16, 8, 1)), JpegFault::None, 16, 8, 1},
        {"extended sequential", JoinParts(JpegParts(0xC1, JpegFrameBody(5, 7, 3))), JpegFault::None, 5, 7, 3},
        {"claims 65500x65500", JoinParts(Baseline(65500, 65500)), JpegFault::None, 65500, 65500, 3},
        {"fill bytes before markers", JoinParts(Inserted(Inserted(good, 3, {0xFF, 0xFF}), 1, {0xFF})), JpegFault::None, 64, 48, 3},
        {"header only, up to the scan header", Through(good, 5), JpegFault::None, 64, 48, 3},
        {"restart marker between segments", JoinParts(Inserted(good, 2, {0xFF, 0xD0})), JpegFault::None, 64, 48, 3},
        {"empty", {}, JpegFault::NoStart},
        {"one byte", {0xFF}, JpegFault::NoStart},
        {"no SOI", JoinParts(Without(good, 0)), JpegFault::NoStart},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, JpegFault::NoStart},
        {"SOI alone", {0xFF, 0xD8}, JpegFault::Truncated},
        {"cut in a marker", {0xFF, 0xD8, 0xFF}, JpegFault::Truncated},
        {"cut in a length", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, JpegFault::Truncated},
        {"cut in the quantization table", Cut(JoinParts(good), Through(good, 1).size() + 30), JpegFault::Truncated},
        {"cut in the frame header", Cut(JoinParts(good), Through(good, 2).size() + 8), JpegFault::Truncated},
        {"ends after the frame header", Through(good, 3), JpegFault::Truncated},
        {"segment longer than the data", hugeLength, JpegFault::Truncated},
        {"EOI after the frame, no scan", JoinParts(Parts{Through(good, 4), {0xFF, 0xD9}}), JpegFault::Truncated},
        {"no SOF before SOS", JoinParts(Without(good, 3)), JpegFault::NoFrame},
        {"EOI before any SOF", {0xFF, 0xD8, 0xFF, 0xD9}, JpegFault::NoFrame},
        {"progressive", JoinParts(JpegParts(0xC2, JpegFrameBody(8, 8, 3))), JpegFault::UnsupportedFrame},
        {"lossless", JoinParts(JpegParts(0xC3, JpegFrameBody(8, 8, 3))), JpegFault::UnsupportedFrame},
        {"arithmetic", JoinParts(JpegParts(0xC9, JpegFrameBody(8, 8, 3))), JpegFault::UnsupportedFrame},
        {"hierarchical", JoinParts(JpegParts(0xC5, JpegFrameBody(8, 8, 3))), JpegFault::UnsupportedFrame},
        {"12-bit", JoinParts(JpegParts(0xC1, JpegFrameBody(8, 8, 3, 12))), JpegFault::UnsupportedFrame},
        {"two components", JoinParts(JpegParts(0xC0, JpegFrameBody(8, 8, 2))), JpegFault::BadFrame},
        {"four components (CMYK)", JoinParts(JpegParts(0xC0, JpegFrameBody(8, 8, 4))), JpegFault::BadFrame},
        {"no components", JoinParts(JpegParts(0xC0, JpegFrameBody(8, 8, 0))), JpegFault::BadFrame},
        {"height left to DNL", JoinParts(Baseline(8, 0)), JpegFault::BadFrame},
        {"width 0", JoinParts(Baseline(0, 8)), JpegFault::BadFrame},
        {"frame longer than its components", JoinParts(JpegParts(0xC0, frameTooLong)), JpegFault::BadFrame},
        {"frame shorter than its fields", JoinParts(JpegParts(0xC0, {8, 0, 8, 0})), JpegFault::BadFrame},
        {"sampling factor 5", JoinParts(JpegParts(0xC0, badSampling)), JpegFault::BadFrame},
        {"two frames", JoinParts(Inserted(good, 4, JpegSegment(0xC0, JpegFrameBody(8, 8, 3)))), JpegFault::SecondFrame},
        {"second SOI", JoinParts(Inserted(good, 1, {0xFF, 0xD8})), JpegFault::BadMarker},
        {"bytes between segments", JoinParts(Inserted(good, 2, {0x00, 0x11})), JpegFault::BadMarker},
        {"segment length below 2", zeroLength, JpegFault::BadMarker},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const rfb::JpegFrame frame = rfb::ReadJpegFrame(c.data.data(), c.data.size());
        EXPECT_EQ(static_cast<int>(frame.fault), static_cast<int>(c.fault));
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        EXPECT_EQ(frame.components, c.components);
        // Every prefix of the data is read without reading past it (the
        // sanitizers watch) and is never a picture where the whole is none.
        for (std::size_t size = 0; size < c.data.size(); ++size) {
            // Each prefix gets a vector of its own. Passing the start of c.data with a smaller
            // size would let a read past the prefix land in valid memory, where a sanitizer sees
            // nothing wrong.
            const Bytes prefix(c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(size));
            const rfb::JpegFrame part = rfb::ReadJpegFrame(prefix.data(), prefix.size());
            // Nothing is demanded of a good picture's prefixes, as some are already readable: the
            // one that ends right after the scan header is a good case in the table.
            if (c.fault != JpegFault::None) EXPECT_NE(part.fault, JpegFault::None) << "prefix of " << size;
        }
    }
}

// Both sides have to match exactly. The swapped 30x40 has the same area and 40x31 is off by one
// row, yet both are refused. The progressive picture has the right size and is refused for its
// frame type.
TEST(RfbJpegHeader, FitsOnlyItsRectangle) {
    const Bytes picture = JpegPicture(40, 30);
    EXPECT_TRUE(rfb::JpegFits(picture.data(), picture.size(), 40, 30));
    EXPECT_FALSE(rfb::JpegFits(picture.data(), picture.size(), 30, 40));
    EXPECT_FALSE(rfb::JpegFits(picture.data(), picture.size(), 40, 31));
    EXPECT_FALSE(rfb::JpegFits(picture.data(), picture.size(), 0, 0));
    const Bytes huge = JpegPicture(65500, 65500);
    EXPECT_FALSE(rfb::JpegFits(huge.data(), huge.size(), 64, 48));
    const Bytes progressive = JoinParts(JpegParts(0xC2, JpegFrameBody(40, 30, 3)));
    EXPECT_FALSE(rfb::JpegFits(progressive.data(), progressive.size(), 40, 30));
}

}  // namespace
