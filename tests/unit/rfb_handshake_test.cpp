/*
 * Plays scripted server bytes into a client session and checks what the client sends back, which
 * errors it raises and what it tells its listener. RunScript feeds one script and gathers the
 * results in an Outcome, which the table-driven test compares with the expectations of its row.
 * The other two tests drive the session directly: one checks the exact requests sent after a
 * successful handshake, the other how a closed connection is reported at different points of the
 * stream.
 */
#include <gtest/gtest.h>

#include "RfbTestSupport.h"
#include "TestData.h"
#include "rfb/Des.h"
#include "rfb/RfbError.h"

using rfb::ErrorKind;
using rfb_test::Bytes;

namespace {

// The challenge is fixed so that the expected answer can be computed before the session runs. Its
// sixteen bytes all differ, so a lost or swapped byte changes what gets encrypted.
const std::array<std::uint8_t, 16> kChallenge = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                                 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};

std::vector<std::uint8_t> ChallengeBytes() { return {kChallenge.begin(), kChallenge.end()}; }

// Computes the expected answer with the library's own function, so the rows using it check when
// and where the session sends the response, not the cipher itself.
std::vector<std::uint8_t> ResponseTo(const std::string& password) {
    const auto response = rfb::VncAuthResponse(kChallenge, password);
    return {response.begin(), response.end()};
}

// Joins the parts in the order given and adds no lengths or separators, so a script must write
// each length field itself.
std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

struct Outcome {
    std::vector<std::uint8_t> output;
    // Empty when the whole script was consumed without an RfbError.
    std::optional<ErrorKind> error;
    std::string message;
    bool connected = false;
    int passwordRequests = 0;
    std::optional<rfb::ServerInfo> server;
};

Outcome RunScript(const std::vector<std::uint8_t>& server, const std::optional<std::string>& password, std::size_t piece) {
    // The session calls back into the listener while it is fed, so the listener is declared first
    // and destroyed last.
    rfb_test::RecordingListener listener;
    listener.password = password;
    rfb::ClientSession session({}, listener);
    Outcome outcome;
    // Only RfbError counts as a result; another exception type leaves this function and fails the
    // test.
    try {
        rfb_test::FeedInPieces(session, server, piece);
    } catch (const rfb::RfbError& error) {
        outcome.error = error.Kind();
        outcome.message = error.what();
    }
    // The state is read after the catch, so an Outcome also shows what was sent and reported
    // before a failure.
    outcome.output = session.TakeOutput();
    outcome.connected = session.IsConnected();
    outcome.passwordRequests = listener.passwordRequests;
    outcome.server = listener.server;
    return outcome;
}

}  // namespace

TEST(RfbHandshake, ScriptedServers) {
    // The successful rows share this ending, so the loop can check one size and name for all of
    // them. The name carries a two-byte UTF-8 character.
    const std::vector<std::uint8_t> init = Bytes().ServerInit(640, 480, "Desk \xC3\xA9");
    // The version decides the layout of each script. In 3.8 the server sends a count and a list of
    // types, the client answers with its choice, and a 32-bit result follows even for type 1. In
    // 3.7 that result is absent for type 1. In 3.3 the server picks the type itself as a 32-bit
    // number, so the client sends no choice: the "3.3 none" row expects just the version line and
    // the ClientInit byte 1.
    const struct {
        const char* name;
        std::vector<std::uint8_t> server;
        // Empty means the listener has no password to give. The row with "longpassword" expects
        // the response to "longpass", as only eight characters count.
        std::optional<std::string> password;
        // What the client sends, up to and including ClientInit when it connects.
        std::vector<std::uint8_t> clientSends;
        // Empty means the handshake must succeed. When it is set, clientSends is not compared, so
        // those rows leave it empty.
        std::optional<ErrorKind> error;
        // A part of the error text that must appear. The row with repeated types includes the
        // words around the list, so a third entry after "TLS (18), Tight (16)" would not match.
        std::string messagePart;
    } cases[] = {
        {"3.8 none", Concat({Text("RFB 003.008\n"), Bytes().U8(1).U8(1).U32(0), init}), {},
         Concat({Text("RFB 003.008\n"), {1, 1}}), {}, ""},
        {"3.7 none has no result", Concat({Text("RFB 003.007\n"), Bytes().U8(1).U8(1), init}), {},
         Concat({Text("RFB 003.007\n"), {1, 1}}), {}, ""},
        {"3.3 none", Concat({Text("RFB 003.003\n"), Bytes().U32(1), init}), {}, Concat({Text("RFB 003.003\n"), {1}}),
         {}, ""},
        {"3.889 speaks 3.8", Concat({Text("RFB 003.889\n"), Bytes().U8(1).U8(1).U32(0), init}), {},
         Concat({Text("RFB 003.008\n"), {1, 1}}), {}, ""},
        {"4.1 speaks 3.8", Concat({Text("RFB 004.001\n"), Bytes().U8(1).U8(1).U32(0), init}), {},
         Concat({Text("RFB 003.008\n"), {1, 1}}), {}, ""},
        {"3.5 is unknown: 3.3", Concat({Text("RFB 003.005\n"), Bytes().U32(1), init}), {},
         Concat({Text("RFB 003.003\n"), {1}}), {}, ""},
        {"3.6 is unknown: 3.3", Concat({Text("RFB 003.006\n"), Bytes().U32(1), init}), {},
         Concat({Text("RFB 003.003\n"), {1}}), {}, ""},
        {"password preferred over none",
         Concat({Text("RFB 003.008\n"), Bytes().U8(2).U8(1).U8(2), ChallengeBytes(), Bytes().U32(0), init}), "pw",
         Concat({Text("RFB 003.008\n"), {2}, ResponseTo("pw"), {1}}), {}, ""},
        {"3.8 password", Concat({Text("RFB 003.008\n"), Bytes().U8(2).U8(16).U8(2), ChallengeBytes(), Bytes().U32(0), init}),
         "s3cret", Concat({Text("RFB 003.008\n"), {2}, ResponseTo("s3cret"), {1}}), {}, ""},
        {"3.7 password", Concat({Text("RFB 003.007\n"), Bytes().U8(1).U8(2), ChallengeBytes(), Bytes().U32(0), init}),
         "pw", Concat({Text("RFB 003.007\n"), {2}, ResponseTo("pw"), {1}}), {}, ""},
        {"3.3 password", Concat({Text("RFB 003.003\n"), Bytes().U32(2), ChallengeBytes(), Bytes().U32(0), init}),
         "longpassword", Concat({Text("RFB 003.003\n"), ResponseTo("longpass"), {1}}), {}, ""},

        {"3.8 wrong password with reason",
         Concat({Text("RFB 003.008\n"), Bytes().U8(1).U8(2), ChallengeBytes(),
                 Bytes().U32(1).U32(22).Text("Authentication failure")}),
         "wrong", {}, ErrorKind::AuthenticationFailed, "Authentication failed: Authentication failure"},
        {"3.7 wrong password has no reason",
         Concat({Text("RFB 003.007\n"), Bytes().U8(1).U8(2), ChallengeBytes(), Bytes().U32(1)}), "wrong", {},
         ErrorKind::AuthenticationFailed, "the password is wrong"},
        {"3.3 too many attempts", Concat({Text("RFB 003.003\n"), Bytes().U32(2), ChallengeBytes(), Bytes().U32(2)}),
         "x", {}, ErrorKind::AuthenticationFailed, "too many attempts"},
        {"no password given", Concat({Text("RFB 003.008\n"), Bytes().U8(1).U8(2), ChallengeBytes()}), {}, {},
         ErrorKind::AuthenticationFailed, "none was given"},
        {"only unsupported types", Concat({Text("RFB 003.008\n"), Bytes().U8(2).U8(18).U8(16)}), {}, {},
         ErrorKind::Unsupported, "TLS (18), Tight (16)"},
        {"a list with repeats names each type once",
         Concat({Text("RFB 003.008\n"), Bytes().U8(5).U8(18).U8(16).U8(18).U8(16).U8(18)}), {}, {},
         ErrorKind::Unsupported, "does not support: TLS (18), Tight (16). This"},
        {"3.3 unsupported type", Concat({Text("RFB 003.003\n"), Bytes().U32(5)}), {}, {}, ErrorKind::Unsupported,
         "RA2 (5)"},
        {"3.8 refusal", Concat({Text("RFB 003.008\n"), Bytes().U8(0).U32(14).Text("Too many users")}), {}, {},
         ErrorKind::ConnectionRefused, "refused the connection: Too many users"},
        {"3.3 refusal", Concat({Text("RFB 003.003\n"), Bytes().U32(0).U32(4).Text("busy")}), {}, {},
         ErrorKind::ConnectionRefused, "refused the connection: busy"},
        {"not a VNC server", Text("HTTP/1.1 400 Bad Request\r\n"), {}, {}, ErrorKind::Protocol, "not answer as a VNC"},
        {"RFB 2.0", Text("RFB 002.000\n"), {}, {}, ErrorKind::Unsupported, "older than"},
        {"zero-size desktop", Concat({Text("RFB 003.008\n"), Bytes().U8(1).U8(1).U32(0).ServerInit(0, 0, "")}), {}, {},
         ErrorKind::Protocol, "impossible size: 0x0"},
        {"absurd name length",
         Concat({Text("RFB 003.008\n"), Bytes().U8(1).U8(1).U32(0).U16(8).U16(8), std::vector<std::uint8_t>(16, 0),
                 Bytes().U32(0xFFFFFFF0u)}),
         {}, {}, ErrorKind::Protocol, "longer than it can be"},
        {"absurd reason length", Concat({Text("RFB 003.008\n"), Bytes().U8(0).U32(0x7FFFFFFF)}), {}, {},
         ErrorKind::Protocol, "longer than it can be"},
        {"framebuffer refused by the viewer",
         Concat({Text("RFB 003.008\n"), Bytes().U8(1).U8(1).U32(0).ServerInit(9000, 10, "")}), {}, {},
         ErrorKind::Protocol, "No framebuffer"},
    };
    for (const auto& c : cases) {
        // The outcome must not depend on how the stream is cut. Small pieces split the twelve-byte
        // version line and the 32-bit fields, so the session has to keep partial input between
        // calls.
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Outcome outcome = RunScript(c.server, c.password, piece);
            // No script is followed by FeedEnd, so the error must come from the bytes alone. The
            // rows with absurd lengths stop right after the length field, which means the session
            // has to reject the number without waiting for the text.
            if (c.error) {
                EXPECT_EQ(outcome.error, c.error);
                EXPECT_NE(outcome.message.find(c.messagePart), std::string::npos) << outcome.message;
                EXPECT_FALSE(outcome.connected);
                continue;
            }
            ASSERT_FALSE(outcome.error) << outcome.message;
            EXPECT_TRUE(outcome.connected);
            // ClientInit is followed by further requests, so the output may be longer than
            // expected here. It must not be shorter, or the range built below would run past its
            // end.
            ASSERT_GE(outcome.output.size(), c.clientSends.size());
            EXPECT_EQ(std::vector<std::uint8_t>(outcome.output.begin(), outcome.output.begin() + c.clientSends.size()),
                      c.clientSends);
            // Among the successful rows, those with a password are the ones using password
            // authentication. The listener must be asked once there, and not at all when type 1 is
            // used.
            EXPECT_EQ(outcome.passwordRequests, c.password ? 1 : 0);
            ASSERT_TRUE(outcome.server);
            EXPECT_EQ(outcome.server->width, 640);
            EXPECT_EQ(outcome.server->height, 480);
            EXPECT_EQ(outcome.server->name, "Desk \xC3\xA9");
        }
    }
}

TEST(RfbHandshake, AfterServerInitAsksForTheViewersFormatEncodingsAndAWholeUpdate) {
    rfb_test::RecordingListener listener;
    rfb::SessionOptions options;
    // Encodings go out in this order as signed 32-bit numbers, so -223 appears below as FFFFFF21.
    options.encodings = {16, 5, -223};
    rfb::ClientSession session(options, listener);
    rfb_test::FeedInPieces(session, rfb_test::HandshakeNone38(300, 200), 0);
    // In the second message, 02 is the type and 0003 the number of encodings. In the last one,
    // 012C and 00C8 are the width 300 and the height 200.
    const std::vector<std::uint8_t> expected = Concat({
        Text("RFB 003.008\n"),
        {1, 1},
        // SetPixelFormat: 32 bits, depth 24, little-endian true colour, 0x00RRGGBB.
        HexBytes("00000000" "20180001" "00FF00FF00FF" "100800" "000000"),
        HexBytes("02000003" "00000010" "00000005" "FFFFFF21"),
        HexBytes("03" "00" "0000" "0000" "012C" "00C8"),  // whole desktop, not incremental
    });
    // The whole output is compared, so an extra, missing or reordered message fails as well.
    EXPECT_EQ(session.TakeOutput(), expected);
    ASSERT_TRUE(listener.framebuffer);
    EXPECT_EQ(listener.framebuffer->View().Width(), 300);
    // The script holds no screen layout, so a single screen covering the whole desktop is
    // expected.
    EXPECT_EQ(listener.screens, (std::vector<rfb::Screen>{{0, {0, 0, 300, 200}, 0}}));
}

TEST(RfbHandshake, AClosedConnectionSaysWhere) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> server;
        // Searched for inside the error text. The full stop in "closed the connection." matters: a
        // message that went on to name a place would not match.
        std::string message;
    } cases[] = {
        {"in the handshake", Text("RFB 003.008\n"), "during the handshake"},
        {"between messages", rfb_test::HandshakeNone38(4, 4), "closed the connection."},
        {"inside a message header", Concat({rfb_test::HandshakeNone38(4, 4), {0, 0}}), "in the middle of a message"},
        {"inside a rectangle",
         Concat({rfb_test::HandshakeNone38(4, 4), Bytes().UpdateHeader(1).RectHeader(0, 0, 2, 2, 0).Pixel(1)}),
         "in the middle of a message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rfb_test::RecordingListener listener;
        rfb::ClientSession session({}, listener);
        // Feeding stays outside the try block because an incomplete message is no error yet. Two
        // bytes of an update header, or a 2 by 2 rectangle with one pixel, just leave the session
        // waiting.
        rfb_test::FeedInPieces(session, c.server, 0);
        try {
            // Only the end of the stream turns the waiting state into an error, and even a close
            // between two messages must throw.
            session.FeedEnd();
            ADD_FAILURE() << "no error";
        } catch (const rfb::RfbError& error) {
            EXPECT_EQ(error.Kind(), ErrorKind::Closed);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        // The session must remember the failure after the exception has been caught.
        EXPECT_TRUE(session.HasFailed());
    }
}
