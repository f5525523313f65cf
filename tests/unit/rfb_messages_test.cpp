/*
 * Checks the bytes the client writes, the order in which it lists encodings, and how a session
 * reacts to server messages. The session tests feed hand-built server bytes to a ConnectedSession,
 * then look at what its listener recorded and at what TakeOutput returns. Some feed the bytes in
 * small pieces, since a message may be split anywhere between two reads. TakeOutput also empties
 * the output, so a later call sees only what was added since.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "RfbTestSupport.h"
#include "TestData.h"
#include "rfb/RfbError.h"
#include "rfb/Zywrle.h"

using rfb_test::Bytes;
namespace enc = rfb::encoding;

// Multi-byte fields are big-endian. A pointer position is limited to what 16 bits hold: -5 becomes
// 0000 and 70000 becomes FFFF. Cut text goes out one byte per character, so the three characters
// with E9 in the middle get length 3.
TEST(RfbClientMessages, Bytes) {
    const struct {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> append;
        std::string hex;
    } cases[] = {
        {"key down", [](auto& out) { rfb::AppendKeyEvent(out, 0xFF0D, true); }, "04010000" "0000FF0D"},
        {"key up", [](auto& out) { rfb::AppendKeyEvent(out, 0x20AC, false); }, "04000000" "000020AC"},
        {"pointer", [](auto& out) { rfb::AppendPointerEvent(out, 300, 2, 0x11); }, "0511" "012C" "0002"},
        {"pointer clamped", [](auto& out) { rfb::AppendPointerEvent(out, -5, 70000, 0); }, "0500" "0000" "FFFF"},
        {"incremental request", [](auto& out) { rfb::AppendUpdateRequest(out, true, {1, 2, 3, 4}); },
         "0301" "0001" "0002" "0003" "0004"},
        {"cut text", [](auto& out) { rfb::AppendClientCutText(out, "a\xE9\n"); }, "06000000" "00000003" "61E90A"},
        {"no encodings", [](auto& out) { rfb::AppendSetEncodings(out, {}); }, "02000000"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out;
        c.append(out);
        EXPECT_EQ(out, HexBytes(c.hex)) << c.name;
    }
}

// Upper and lower case do not matter, as Hextile and hextile show. A name with no encoding of its
// own here, such as Xz, gives Tight and then ZRLE. Otherwise the chosen encoding comes first and
// Tight second, unless Tight itself was chosen, when ZRLE is second.
TEST(RfbEncodings, TheEditorsNameChoosesTheFirstEncoding) {
    const struct {
        const char* name;
        std::int32_t first;
        std::int32_t second;
    } cases[] = {
        {"Auto", enc::kTight, enc::kZrle},   {"video", enc::kTight, enc::kZrle}, {"", enc::kTight, enc::kZrle},
        {"Zelto2", enc::kTight, enc::kZrle}, {"Xz", enc::kTight, enc::kZrle},    {"Xzyw", enc::kTight, enc::kZrle},
        {"Hextile", enc::kHextile, enc::kTight}, {"hextile", enc::kHextile, enc::kTight},
        {"Zlib", enc::kZlib, enc::kTight},   {"Tight", enc::kTight, enc::kZrle}, {"Zrle", enc::kZrle, enc::kTight},
        {"ZRLE", enc::kZrle, enc::kTight},
        // ZYWRLE is lossy: asked for only when chosen, then the others.
        {"Zywrle", enc::kZywrle, enc::kTight}, {"zywrle", enc::kZywrle, enc::kTight},
    };
    for (const auto& c : cases) {
        const auto list = rfb::PreferredEncodings({.encoderName = c.name});
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ(list[0], c.first) << c.name;
        EXPECT_EQ(list[1], c.second) << c.name;
        // Every implemented encoding exactly once, then the pseudo-encodings.
        for (std::int32_t number : {enc::kTight, enc::kZrle, enc::kHextile, enc::kZlib, enc::kRre, enc::kCopyRect, enc::kRaw}) {
            // The chosen encoding has to be moved to the front, not copied: a second entry further
            // down would make the count 2.
            EXPECT_EQ(std::count(list.begin(), list.end(), number), 1) << c.name << " " << number;
        }
        EXPECT_EQ(std::count(list.begin(), list.end(), enc::kZywrle), c.first == enc::kZywrle ? 1 : 0) << c.name;
        const std::ptrdiff_t rectangleEncodings = c.first == enc::kZywrle ? 8 : 7;
        // The last two entries are a base plus a level: -256 + 2 is compression level 2 and -32 +
        // 8 is JPEG quality 8. Both are defaults, as the test sets only the encoder name.
        EXPECT_EQ(std::vector<std::int32_t>(list.begin() + rectangleEncodings, list.end()),
                  (std::vector<std::int32_t>{enc::kExtendedDesktopSize, enc::kDesktopSize, enc::kLastRect, enc::kCursor,
                                             enc::kXCursor, enc::kExtendedClipboard, -256 + 2, -32 + 8}))
            << c.name;
    }
}

// Switching an option off removes its entries: the two cursor encodings, the extended clipboard
// and, with -1, the quality level. Compression level 9 gives -256 + 9 = -247. Level 0 is a real
// level and is still listed.
TEST(RfbEncodings, OptionsShapeThePseudoEncodings) {
    const auto plain = rfb::PreferredEncodings(
        {.encoderName = "Auto", .compressLevel = 9, .jpegQuality = -1, .cursorShape = false, .extendedClipboard = false});
    EXPECT_EQ(std::vector<std::int32_t>(plain.begin() + 7, plain.end()),
              (std::vector<std::int32_t>{enc::kExtendedDesktopSize, enc::kDesktopSize, enc::kLastRect, -247}));
    const auto lowest = rfb::PreferredEncodings({.compressLevel = 0, .jpegQuality = 0});
    EXPECT_EQ(lowest[lowest.size() - 2], -256);
    EXPECT_EQ(lowest.back(), -32);
}

// The pairs stand at the borders: qualities 0 and 2 give level 3, 3 and 5 give level 2, 6 and 9
// give level 1. Quality levels occupy -32 to -23, so -33 and -22 lie just outside.
TEST(RfbEncodings, ZywrleLevelFollowsTheLastQualityLevelSent) {
    const struct {
        std::vector<std::int32_t> encodings;
        int level;
    } cases[] = {
        {{enc::kZywrle}, 1},  // no quality level
        {{enc::kZywrle, -32 + 0}, 3}, {{enc::kZywrle, -32 + 2}, 3}, {{enc::kZywrle, -32 + 3}, 2},
        {{enc::kZywrle, -32 + 5}, 2}, {{enc::kZywrle, -32 + 6}, 1}, {{enc::kZywrle, -32 + 9}, 1},
        {{-32 + 9, enc::kZywrle, -32 + 1}, 3},  // the last one counts
        {{enc::kZywrle, -256 + 0, -33, -22}, 1},  // compression and out-of-range numbers are no quality
    };
    for (const auto& c : cases) EXPECT_EQ(rfb::ZywrleLevel(c.encodings), c.level) << ::testing::PrintToString(c.encodings);
}

// The colour map holds two entries of three 16-bit values, 12 bytes that have to be skipped
// exactly, or the cut text after it would be read from the wrong place.
TEST(RfbMessages, BellColourMapAndCutText) {
    rfb_test::ConnectedSession connected(4, 4);
    connected.Feed(Bytes()
                       .U8(2)
                       .U8(1).U8(0).U16(0).U16(2).U16(1).U16(2).U16(3).U16(4).U16(5).U16(6)  // colour map, ignored
                       .U8(3).U8(0).U8(0).U8(0).U32(5).Text("h\xE9llo")
                       .U8(2),
                   1);
    EXPECT_EQ(connected.listener.bells, 2);
    EXPECT_EQ(connected.listener.cutTexts, std::vector<std::string>{"h\xE9llo"});
    EXPECT_FALSE(connected.session.HasOutput());
}

// An overlong text is dropped but its 5000 bytes are still consumed, so the short text and the
// bell behind it are understood. It is reported once with its full length, even when it comes in
// many pieces.
TEST(RfbMessages, ACutTextLongerThanTheLimitIsSkipped) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
        rfb::SessionOptions options;
        options.maxCutText = 100;
        rfb_test::ConnectedSession connected(4, 4, options);
        connected.Feed(Bytes().U8(3).U8(0).U8(0).U8(0).U32(5000).Text(std::string(5000, 'x'))
                           .U8(3).U8(0).U8(0).U8(0).U32(2).Text("ok").U8(2),
                       piece);
        EXPECT_EQ(connected.listener.cutTexts, std::vector<std::string>{"ok"}) << piece;
        EXPECT_EQ(connected.listener.bells, 1) << piece;
        EXPECT_EQ(connected.listener.tooLongCutTexts, std::vector<std::size_t>{5000}) << piece;
    }
    // Texts up to 32 MiB are taken by default.
    rfb_test::ConnectedSession connected(4, 4);
    const std::string big(std::size_t{32} << 20, 'b');
    connected.Feed(Bytes().U8(3).U8(0).U8(0).U8(0).U32(static_cast<std::uint32_t>(big.size())).Text(big));
    ASSERT_EQ(connected.listener.cutTexts.size(), 1u);
    EXPECT_EQ(connected.listener.cutTexts[0].size(), big.size());
    EXPECT_TRUE(connected.listener.tooLongCutTexts.empty());
}

// Read as signed numbers, the first three lengths are -1, -2 and -3, too few bytes for the flags.
// 0x80000000 is the lowest 32-bit value, whose negation does not fit in a signed 32-bit integer.
// The trailing 2 would ring the bell if reading went on after the error.
TEST(RfbMessages, AClipboardLengthThatCannotBeAMessageIsReportedAsMalformed) {
    // A negative length announces an extended clipboard message of that many
    // bytes, at least its 4 bytes of flags.
    for (std::uint32_t length : {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu, 0x80000000u}) {
        rfb_test::ConnectedSession connected(4, 4);
        try {
            connected.Feed(Bytes().U8(3).U8(0).U8(0).U8(0).U32(length).U8(89).U8(2));
            ADD_FAILURE() << "no error for " << length;
        } catch (const rfb::RfbError& error) {
            EXPECT_EQ(error.Kind(), rfb::ErrorKind::Protocol);
            EXPECT_STREQ(error.what(), "The server sent a malformed clipboard message.") << length;
        }
        EXPECT_EQ(connected.listener.bells, 0) << length;
    }
}

// The error comes from the Feed that met the bad type. After that the session stays failed and
// drops what it is fed without throwing again: the length of an unknown message is not known, so
// neither is the start of the next.
TEST(RfbMessages, AnUnknownMessageEndsTheSession) {
    rfb_test::ConnectedSession connected(4, 4);
    try {
        connected.Feed(Bytes().U8(77));
        ADD_FAILURE() << "no error";
    } catch (const rfb::RfbError& error) {
        EXPECT_EQ(error.Kind(), rfb::ErrorKind::Protocol);
        EXPECT_NE(std::string(error.what()).find("unknown type 77"), std::string::npos);
    }
    EXPECT_TRUE(connected.session.HasFailed());
    connected.Feed(Bytes().U8(2));  // ignored
    EXPECT_EQ(connected.listener.bells, 0);
}

TEST(RfbMessages, ABurstOfBellsIsToldOnceAndThePictureAfterItIsDrawn) {
    // A server floods the bell, then draws: the burst is read in bulk and
    // told once per run at hand, and the picture after it is not held up.
    const struct {
        const char* name;
        std::size_t bells;
        std::size_t piece;  // how the bytes arrive (0: all at once)
        // The most bell calls the burst itself may cause; the check adds 1 for the bell after the
        // picture. 2 MB in 256 KB pieces makes 8 full pieces, so 9 leaves room for one more run.
        int maxTold;
    } cases[] = {
        {"one bell", 1, 0, 1},
        {"20000 at once", 20000, 0, 1},
        {"2 MB in 256 KB reads", 2 << 20, 256 << 10, 9},
        {"a byte at a time", 50, 1, 50},
    };
    for (const auto& c : cases) {
        rfb_test::ConnectedSession connected(2, 1);
        Bytes burst;
        for (std::size_t i = 0; i < c.bells; ++i) burst.U8(2);
        burst.UpdateHeader(1).RectHeader(1, 0, 1, 1, enc::kRaw).Pixel(0x00ABCDEF).U8(2);
        connected.Feed(burst, c.piece);
        EXPECT_GE(connected.listener.bells, 2) << c.name << ": the burst and the bell after the picture";
        EXPECT_LE(connected.listener.bells, c.maxTold + 1) << c.name;
        EXPECT_EQ(connected.listener.updates, 1) << c.name;
        EXPECT_EQ(connected.listener.At(1, 0), 0x00ABCDEFu) << c.name;
    }
}

// An update with no rectangles still counts and still brings a request, without which the server
// would have nothing to answer. In the second update the count 0xFFFF stands for a number not
// known in advance, so it is the LastRect rectangle that ends it.
TEST(RfbMessages, EachUpdateEndsWithARequestForTheNext) {
    rfb_test::ConnectedSession connected(6, 5);
    connected.Feed(Bytes().UpdateHeader(0));
    EXPECT_EQ(connected.listener.updates, 1);
    EXPECT_EQ(connected.session.TakeOutput(), HexBytes("0301" "0000" "0000" "0006" "0005"));

    // LastRect ends an update of unknown length.
    connected.Feed(Bytes().UpdateHeader(0xFFFF).RectHeader(0, 0, 1, 1, enc::kRaw).Pixel(0x123456)
                       .RectHeader(0, 0, 0, 0, enc::kLastRect));
    EXPECT_EQ(connected.listener.updates, 2);
    EXPECT_EQ(connected.listener.At(0, 0), 0x123456u);
    EXPECT_EQ(connected.session.TakeOutput(), HexBytes("0301" "0000" "0000" "0006" "0005"));
}

// Before the handshake, input is dropped, not kept for later. Once connected, a position is held
// to the desktop's last pixel: on 100x50, x 500 becomes 99 (0063) and y -3 becomes 0. The messages
// leave in the order of the calls.
TEST(RfbMessages, ClientInputIsSentOnlyWhenConnected) {
    rfb_test::RecordingListener listener;
    rfb::ClientSession session({}, listener);
    session.SendKey(0x61, true);
    session.SendPointer(1, 1, 1);
    EXPECT_FALSE(session.HasOutput());

    rfb_test::ConnectedSession connected(100, 50);
    connected.session.SendPointer(500, -3, 4);  // kept on the desktop
    connected.session.SendKey(0x61, true);
    connected.session.SendCutText("x");
    EXPECT_EQ(connected.session.TakeOutput(), HexBytes("0504" "0063" "0000" "04010000" "00000061" "06000000" "00000001" "78"));
}

// The rectangle carries the new size in its width and height and no pixels. The request after it
// is a full one (0300, not 0301), since the picture at the new size is still to come. The server
// names no screens here, so one with id 0 covers the desktop.
TEST(RfbMessages, DesktopSizeResizesTheFramebufferAndAsksForAllOfIt) {
    rfb_test::ConnectedSession connected(6, 5);
    connected.Feed(Bytes().UpdateHeader(1).RectHeader(0, 0, 10, 8, enc::kDesktopSize));
    EXPECT_EQ(connected.listener.framebuffer->View().Width(), 10);
    EXPECT_EQ(connected.listener.framebuffer->View().Height(), 8);
    EXPECT_EQ(connected.session.Server().width, 10);
    EXPECT_EQ(connected.listener.screens, (std::vector<rfb::Screen>{{0, {0, 0, 10, 8}, 0}}));
    EXPECT_EQ(connected.session.TakeOutput(), HexBytes("0300" "0000" "0000" "000A" "0008"));
}

// After the rectangle header come a count byte, three bytes of padding and 16 bytes per screen:
// id, position, size and flags. The ids have to survive, because a later resize request sends them
// back.
TEST(RfbMessages, ExtendedDesktopSizeKeepsTheScreens) {
    rfb_test::ConnectedSession connected(6, 5);
    connected.Feed(Bytes()
                       .UpdateHeader(1)
                       .RectHeader(0, 0, 300, 100, enc::kExtendedDesktopSize)
                       .U8(2).U8(0).U8(0).U8(0)
                       .U32(7).U16(0).U16(0).U16(200).U16(100).U32(0)
                       .U32(9).U16(200).U16(0).U16(100).U16(80).U32(0),
                   1);
    const std::vector<rfb::Screen> expected = {{7, {0, 0, 200, 100}, 0}, {9, {200, 0, 100, 80}, 0}};
    EXPECT_EQ(connected.listener.screens, expected);
    EXPECT_EQ(connected.session.Screens(), expected);
    EXPECT_EQ(connected.listener.framebuffer->View().Width(), 300);
}

// A screen is cut at the desktop's edge: the second spans 200 to 350 across and 20 to 120 down,
// which leaves 100x80 on a 300x100 desktop. With a missing index, a single screen or nothing left
// after the cut, the result is the whole desktop.
TEST(RfbScreens, ScreenAreaClipsToTheDesktopAndFallsBackToAllOfIt) {
    const std::vector<rfb::Screen> two = {{1, {0, 0, 200, 100}, 0}, {2, {200, 20, 150, 100}, 0}};
    const std::vector<rfb::Screen> outside = {{1, {0, 0, 100, 100}, 0}, {2, {500, 0, 10, 10}, 0}};
    const struct {
        const char* name;
        std::vector<rfb::Screen> screens;
        std::size_t index;
        rfb::Rect expected;
    } cases[] = {
        {"first", two, 0, {0, 0, 200, 100}},
        {"second, clipped", two, 1, {200, 20, 100, 80}},
        {"no third", two, 2, {0, 0, 300, 100}},
        {"one screen", {{1, {0, 0, 50, 50}, 0}}, 0, {0, 0, 300, 100}},
        {"none", {}, 0, {0, 0, 300, 100}},
        {"outside", outside, 1, {0, 0, 300, 100}},
    };
    for (const auto& c : cases) EXPECT_EQ(rfb::ScreenArea(c.screens, c.index, 300, 100), c.expected) << c.name;
}
