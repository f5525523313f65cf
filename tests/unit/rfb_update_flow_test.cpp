// Continuous updates, fences and desktop resize requests: what the session
// sends in answer to what the server sends.

#include <gtest/gtest.h>

#include <functional>

#include "RfbTestSupport.h"
#include "TestData.h"
#include "rfb/DesktopResize.h"
#include "rfb/RfbError.h"
#include "rfb/UpdateFlow.h"

using rfb_test::Bytes;
namespace enc = rfb::encoding;

namespace {

// Offering continuous updates also offers fences, since PreferredEncodings adds both under the one
// option. The fence tests below use it for that.
rfb::SessionOptions Offering(bool continuousUpdates) {
    rfb::SessionOptions options;
    options.encodings = rfb::PreferredEncodings({.continuousUpdates = continuousUpdates});
    return options;
}

// A fence is the type, three bytes of padding, the flags, a length byte and the payload. The
// length byte can say up to 255, which lets a test go past the limit of 64.
Bytes FenceBytes(std::uint32_t flags, const std::string& payload) {
    return Bytes().U8(248).U8(0).U8(0).U8(0).U32(flags).U8(static_cast<unsigned>(payload.size())).Text(payload);
}

std::string Repeat(const std::string& text, int count) {
    std::string repeated;
    for (int i = 0; i < count; ++i) repeated += text;
    return repeated;
}

// Both constants cover the whole 6x5 desktop: an incremental update request, and message 150
// (0x96) with its enable byte set.
const std::string kRequest6x5 = "0301" "0000" "0000" "0006" "0005";
const std::string kEnable6x5 = "9601" "0000" "0000" "0006" "0005";

}  // namespace

// The first server message 150 makes the viewer turn continuous updates on, and while they are on,
// updates bring no requests. A second one means they have stopped, so a request goes out at once
// to get the next update. After a resize the area is sent again, along with a full request (0300)
// for the new picture.
TEST(RfbUpdateFlow, ContinuousUpdatesOnlyWhereBothSidesHaveThem) {
    const struct {
        const char* name;
        bool offered;
        std::vector<Bytes> server;          // fed one after the other
        std::vector<std::string> answers;   // the output after each
    } cases[] = {
        {"a server without them: a request after each update", true,
         {Bytes().UpdateHeader(0), Bytes().UpdateHeader(0)}, {kRequest6x5, kRequest6x5}},
        {"announced: on for the whole desktop, then no requests", true,
         {Bytes().U8(150), Bytes().UpdateHeader(0), Bytes().UpdateHeader(0)}, {kEnable6x5, "", ""}},
        {"announced to a viewer that did not offer them: nothing changes", false,
         {Bytes().U8(150), Bytes().UpdateHeader(0)}, {"", kRequest6x5}},
        {"the server stops them: the viewer asks again", true,
         {Bytes().U8(150), Bytes().U8(150), Bytes().UpdateHeader(0)}, {kEnable6x5, "0301" "0000" "0000" "0006" "0005", kRequest6x5}},
        {"a resize: the new area, and one whole picture", true,
         {Bytes().U8(150), Bytes().UpdateHeader(1).RectHeader(0, 0, 10, 8, enc::kDesktopSize), Bytes().UpdateHeader(0)},
         {kEnable6x5, "9601" "0000" "0000" "000A" "0008" "0300" "0000" "0000" "000A" "0008", ""}},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
            rfb_test::ConnectedSession connected(6, 5, Offering(c.offered));
            // The two lists are read in step below, so a missing answer would mean reading past
            // the end.
            ASSERT_EQ(c.server.size(), c.answers.size());
            for (std::size_t i = 0; i < c.server.size(); ++i) {
                connected.Feed(c.server[i], piece);
                EXPECT_EQ(connected.session.TakeOutput(), HexBytes(c.answers[i])) << c.name << ", message " << i;
            }
        }
    }
}

// The top bit, 0x80000000, marks a fence that wants an answer; the answer clears it and repeats
// the payload. Of the flags 0x80010103 just 00000003 comes back. SyncNext (4) delays the answer
// until the next message has been handled, so the request caused by that update comes out ahead of
// it.
TEST(RfbUpdateFlow, FencesAreAnsweredWithTheFlagsThisViewerSupports) {
    const struct {
        const char* name;
        Bytes server;
        std::string answer;
    } cases[] = {
        {"BlockBefore, at once with its payload", FenceBytes(0x80000001u, "ab"), "F8000000" "00000001" "02" "6162"},
        {"BlockAfter, no payload", FenceBytes(0x80000002u, ""), "F8000000" "00000002" "00"},
        {"unknown flags are left out of the answer", FenceBytes(0x80000003u | 0x00010100u, "x"), "F8000000" "00000003" "01" "78"},
        {"an answer needs none", FenceBytes(0x00000003u, "x"), ""},
        {"a fence before an update: answered before the request",
         FenceBytes(0x80000001u, "").UpdateHeader(0), "F8000000" "00000001" "00" + kRequest6x5},
        {"SyncNext: answered once the next message took effect",
         FenceBytes(0x80000004u, "s").UpdateHeader(0), kRequest6x5 + "F8000000" "00000004" "01" "73"},
        {"SyncNext with nothing after it yet: no answer", FenceBytes(0x80000005u, "s"), ""},
        {"SyncNext followed by a bell", FenceBytes(0x80000004u, "").U8(2), "F8000000" "00000004" "00"},
        {"SyncNext followed by another fence: both in order",
         FenceBytes(0x80000004u, "1").Raw(FenceBytes(0x80000001u, "2")), "F8000000" "00000004" "01" "31" "F8000000" "00000001" "01" "32"},
        {"the longest payload, 64 bytes", FenceBytes(0x80000000u, std::string(64, 'p')),
         "F8000000" "00000000" "40" + Repeat("70", 64)},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
            rfb_test::ConnectedSession connected(6, 5, Offering(true));
            connected.Feed(c.server, piece);
            EXPECT_EQ(connected.session.TakeOutput(), HexBytes(c.answer)) << c.name << ", piece " << piece;
            // A fence shows the server's support even when it is itself an answer or still waits
            // for the message after it.
            EXPECT_TRUE(connected.session.Flow().ServerHasFences()) << c.name;
        }
    }
}

// The answer must have left before anything behind the fence is acted on. TakeOutput only hands
// the bytes over, so the bell and the update stay held, and so does what is fed afterwards.
// OutputSent then handles them without a further Feed: two bells, one update and its request. With
// BlockBefore alone nothing is held.
TEST(RfbUpdateFlow, BlockAfterHoldsWhatFollowsUntilTheAnswerIsSent) {
    for (std::uint32_t flags : {0x80000002u, 0x80000001u}) {  // BlockAfter, then BlockBefore alone
        rfb_test::ConnectedSession connected(6, 5, Offering(true));
        const Bytes server = FenceBytes(flags, "b").U8(2).UpdateHeader(0);  // then a bell and an update
        connected.session.Feed(server.Data().data(), server.Data().size());
        const bool blockAfter = flags & rfb::fence::kBlockAfter;
        EXPECT_EQ(connected.session.AwaitsSend(), blockAfter) << flags;
        EXPECT_EQ(connected.listener.bells, blockAfter ? 0 : 1) << flags;
        const std::string answer = (blockAfter ? "F8000000" "00000002" "01" "62" : "F8000000" "00000001" "01" "62");
        if (blockAfter) {
            EXPECT_EQ(connected.session.TakeOutput(), HexBytes(answer));
            const Bytes later = Bytes().U8(2);  // bytes that arrive meanwhile wait too
            connected.session.Feed(later.Data().data(), later.Data().size());
            EXPECT_EQ(connected.listener.bells, 0);
            connected.session.OutputSent();
            EXPECT_FALSE(connected.session.AwaitsSend());
            EXPECT_EQ(connected.listener.bells, 2);
            EXPECT_EQ(connected.listener.updates, 1);
            EXPECT_EQ(connected.session.TakeOutput(), HexBytes(kRequest6x5));
        } else {
            EXPECT_EQ(connected.session.TakeOutput(), HexBytes(answer + kRequest6x5));
        }
    }
}

// The fence is refused outright, not cut to 64 bytes, and no answer is left to send. FAIL leaves
// the test at once if the payload is accepted.
TEST(RfbUpdateFlow, AFencePayloadOver64BytesIsMalformed) {
    for (std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
        rfb_test::ConnectedSession connected(6, 5, Offering(true));
        try {
            connected.Feed(FenceBytes(0x80000001u, std::string(65, 'p')), piece);
            FAIL() << "accepted";
        } catch (const rfb::RfbError& error) {
            EXPECT_EQ(error.Kind(), rfb::ErrorKind::Protocol);
            EXPECT_STREQ(error.what(), "The server sent a fence message with 65 bytes of data; at most 64 are allowed.");
        }
        EXPECT_TRUE(connected.session.HasFailed());
        EXPECT_FALSE(connected.session.HasOutput());
    }
}

TEST(RfbUpdateFlow, ThePseudoEncodingsAreListedOnlyWhenWanted) {
    const auto with = rfb::PreferredEncodings({.continuousUpdates = true});
    const auto without = rfb::PreferredEncodings({});
    EXPECT_EQ(std::count(without.begin(), without.end(), enc::kContinuousUpdates), 0);
    EXPECT_EQ(std::count(without.begin(), without.end(), enc::kFence), 0);
    auto expected = without;
    // The last two entries are the compression and quality levels. Comparing the full lists
    // afterwards also shows that the option changes nothing else.
    expected.insert(expected.end() - 2, {enc::kContinuousUpdates, enc::kFence});  // before the levels
    EXPECT_EQ(with, expected);
}

// The screen count is one byte followed by one of padding, so two screens read 0200. Each screen
// then takes 16 bytes, and the sizes are big-endian: 800 is 0320 and 600 is 0258.
TEST(RfbDesktopResize, SetDesktopSizeBytes) {
    const struct {
        const char* name;
        int width;
        int height;
        std::vector<rfb::Screen> screens;
        std::string hex;
    } cases[] = {
        {"one screen", 800, 600, {{7, {0, 0, 800, 600}, 0}},
         "FB00" "0320" "0258" "0100" "00000007" "0000" "0000" "0320" "0258" "00000000"},
        {"two screens", 300, 100, {{1, {0, 0, 200, 100}, 0}, {2, {200, 0, 100, 100}, 5}},
         "FB00" "012C" "0064" "0200" "00000001" "0000" "0000" "00C8" "0064" "00000000"
         "00000002" "00C8" "0000" "0064" "0064" "00000005"},
        {"no screens", 1, 2, {}, "FB00" "0001" "0002" "0000"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out;
        rfb::AppendSetDesktopSize(out, c.width, c.height, c.screens);
        EXPECT_EQ(out, HexBytes(c.hex)) << c.name;
    }
}

// A lone screen takes the whole new size and keeps its id and flags. Two screens are cut to it: at
// 300x80 the second, from 200 to 400, keeps 100 columns and 80 rows, while at 150 wide it starts
// beyond the edge and is dropped.
TEST(RfbDesktopResize, TheScreensFollowTheNewSize) {
    using Screens = std::vector<rfb::Screen>;
    const struct {
        const char* name;
        Screens screens;
        int width;
        int height;
        Screens expected;
    } cases[] = {
        {"none known: one screen, id 0", {}, 640, 480, {{0, {0, 0, 640, 480}, 0}}},
        {"one screen keeps id and flags", {{9, {0, 0, 100, 100}, 3}}, 640, 480, {{9, {0, 0, 640, 480}, 3}}},
        {"of two, one fits and one is cut", {{1, {0, 0, 200, 100}, 0}, {2, {200, 0, 200, 100}, 0}}, 300, 80,
         {{1, {0, 0, 200, 80}, 0}, {2, {200, 0, 100, 80}, 0}}},
        {"a screen left outside is dropped", {{1, {0, 0, 200, 100}, 0}, {2, {200, 0, 200, 100}, 0}}, 150, 100,
         {{1, {0, 0, 150, 100}, 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(rfb::LayoutForSize(c.screens, c.width, c.height), c.expected) << c.name;
}

// Support is learned from an ExtendedDesktopSize rectangle sent by the server. A request made
// before that writes nothing and raises no error.
TEST(RfbDesktopResize, RequestsOnlyWhereTheServerHasExtendedDesktopSizeAndHearsTheAnswer) {
    rfb_test::ConnectedSession connected(6, 5);
    EXPECT_FALSE(connected.session.CanResizeDesktop());
    connected.session.RequestDesktopSize(20, 10);
    EXPECT_FALSE(connected.session.HasOutput());

    // In this rectangle x carries the reason and y the status, not a position. Its one screen has
    // id 4, which has to come back in the viewer's request.
    auto extended = [](int reason, int status, int width, int height) {
        return Bytes().UpdateHeader(1).RectHeader(reason, status, width, height, enc::kExtendedDesktopSize)
            .U8(1).U8(0).U8(0).U8(0).U32(4).U16(0).U16(0).U16(width).U16(height).U32(0);
    };
    connected.Feed(extended(rfb::kResizeReasonServer, 0, 6, 5));  // the server says it has it
    // Empties what the update itself caused, so that the next TakeOutput holds just the resize
    // request.
    connected.session.TakeOutput();
    EXPECT_TRUE(connected.session.CanResizeDesktop());
    EXPECT_TRUE(connected.listener.desktopSizeAnswers.empty());
    connected.session.RequestDesktopSize(20, 10);
    EXPECT_EQ(connected.session.TakeOutput(),
              HexBytes("FB00" "0014" "000A" "0100" "00000004" "0000" "0000" "0014" "000A" "00000000"));

    connected.Feed(extended(rfb::kResizeReasonThisClient, 0, 20, 10), 1);  // done
    connected.Feed(extended(rfb::kResizeReasonThisClient, 1, 20, 10));     // refused, size unchanged
    connected.Feed(extended(rfb::kResizeReasonOtherClient, 0, 30, 10));    // someone else's: no answer
    // The listener is told of the two answers to this client, 0 and 1. The other client's change
    // still takes effect, as the width of 30 shows, but it answers no request made here.
    EXPECT_EQ(connected.listener.desktopSizeAnswers, (std::vector<int>{0, 1}));
    EXPECT_EQ(connected.session.Server().width, 30);
}

// Status 0 is success and gives an empty text, so the text alone tells whether there was a
// refusal. A code without wording of its own, such as 9, still gets a message that shows its
// number.
TEST(RfbDesktopResize, RefusalsAreExplained) {
    EXPECT_EQ(rfb::DesktopSizeRefusal(0), "");
    EXPECT_EQ(rfb::DesktopSizeRefusal(1), "The server does not allow this viewer to resize its desktop.");
    EXPECT_EQ(rfb::DesktopSizeRefusal(2), "The server could not resize its desktop: it is out of resources.");
    EXPECT_EQ(rfb::DesktopSizeRefusal(3), "The server could not resize its desktop: it found the screen layout invalid.");
    EXPECT_EQ(rfb::DesktopSizeRefusal(9), "The server could not resize its desktop (error 9).");
}
