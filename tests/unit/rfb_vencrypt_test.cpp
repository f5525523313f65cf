/*
 * Drives the client side of an RFB handshake that negotiates VeNCrypt, from the pure choice
 * functions up to whole sessions. The small tests call the choosers, the credential encoder and
 * the refusal text directly. The larger ones build a server's byte stream with the helpers below,
 * feed it to a ClientSession in pieces, and compare what TakeOutput yields with the expected
 * client bytes. TLS itself is not run: once WantsTls is true the test calls TlsStarted, and the
 * bytes fed after that stand for the decrypted stream. Output has to be taken before TlsStarted,
 * or bytes from before and inside TLS could no longer be told apart.
 */
#include <gtest/gtest.h>

#include "RfbTestSupport.h"
#include "rfb/Des.h"
#include "rfb/RfbError.h"
#include "rfb/VeNCrypt.h"

using rfb::ErrorKind;
using rfb_test::Bytes;

namespace {

using Types = std::vector<std::uint8_t>;
using Subtypes = std::vector<std::uint32_t>;

// Joins the parts in order into one buffer. The parameter type lets a Bytes builder, a plain
// vector and a braced list such as {1} be mixed in one call.
std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One fixed challenge shared by the scripted servers and ResponseTo, so the expected response can
// be computed up front instead of being read back from the session.
const std::array<std::uint8_t, 16> kChallenge = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// Uses the library's own VncAuthResponse, so these tests check when and where the response is
// sent, not whether the cipher is right.
std::vector<std::uint8_t> ResponseTo(const std::string& password) {
    const auto response = rfb::VncAuthResponse(kChallenge, password);
    return {response.begin(), response.end()};
}

// The server's side up to its acceptance of the sub-type: RFB 3.8 offering
// `types`, VeNCrypt 0.2 and the sub-type list.
std::vector<std::uint8_t> BeforeTls(const Types& types, const Subtypes& subtypes) {
    // The acceptance byte that follows the client's choice of sub-type is left out on purpose.
    // Callers append {1} to go on to TLS or {0} to refuse, and can also stop here.
    Bytes server;
    server.Text("RFB 003.008\n").U8(static_cast<unsigned>(types.size()));
    for (std::uint8_t type : types) server.U8(type);
    // In order: version 0 and 2, a zero that accepts the client's version, then the number of
    // sub-types. Both counts are single bytes, so a list may hold at most 255 entries.
    server.U8(0).U8(2).U8(0).U8(static_cast<unsigned>(subtypes.size()));
    for (std::uint32_t subtype : subtypes) server.U32(subtype);
    return server;
}

// The client's half of the same exchange: its version line, type 19, version 0.2, then the
// sub-type. The sub-type fills the last four bytes, which ScriptedServers relies on when it cuts
// them off for refusals and when it reads the sub-type back from the end.
std::vector<std::uint8_t> ClientBeforeTls(std::uint32_t subtype) {
    return Bytes().Text("RFB 003.008\n").U8(19).U8(0).U8(2).U32(subtype);
}

}  // namespace

// The choice goes by a fixed preference of 19, then 2, then 1, whatever order the server lists
// them in: {1, 2, 19} and {19, 2} both give 19.
TEST(RfbVeNCrypt, SecurityTypeChoice) {
    // An empty `chosen` means that no offered type fits the policy. Requiring encryption leaves 19
    // as the sole candidate, so {2, 1} gives nothing, and neither does {19, 2} once VeNCrypt is
    // disallowed as well.
    const struct {
        Types offered;
        rfb::SecurityPolicy policy;
        std::optional<std::uint8_t> chosen;
    } cases[] = {
        {{1, 2, 19}, {}, 19},
        {{19, 2}, {}, 19},
        {{2, 1}, {}, 2},  // the password before no security
        {{1, 2}, {}, 2},
        {{1}, {}, 1},
        {{16, 5}, {}, {}},
        {{19, 2, 1}, {.requireEncryption = false, .allowVeNCrypt = false}, 2},
        {{2, 1}, {.requireEncryption = true}, {}},
        {{19, 2, 1}, {.requireEncryption = true}, 19},
        {{19, 2}, {.requireEncryption = true, .allowVeNCrypt = false}, {}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.offered) + " require " + std::to_string(c.policy.requireEncryption) +
                     " allow " + std::to_string(c.policy.allowVeNCrypt));
        EXPECT_EQ(rfb::ChooseSecurityType(c.offered, c.policy), c.chosen);
    }
}

TEST(RfbVeNCrypt, SubtypeChoice) {
    // With a user name the order is 262, 261, 260. Without one it is 261, 260, and 262 as a last
    // resort, which is why {262, 260} gives 260 but {262} alone still gives 262. An empty `chosen`
    // means the offer holds none of these three.
    const struct {
        Subtypes offered;
        bool haveUser;
        std::optional<std::uint32_t> chosen;
    } cases[] = {
        {{260, 261, 262}, true, 262},
        {{260, 261, 262}, false, 261},  // Plain needs the user name
        {{262, 260}, false, 260},
        {{262}, false, 262},            // nothing else: the server says what it thinks
        {{260, 261}, true, 261},
        {{260}, true, 260},
        {{258, 261}, false, 261},
        {{257, 258, 259}, true, {}},    // anonymous TLS only
        {{256}, true, {}},              // Plain without TLS never sends the password
        {{1234}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.offered) + " user " + std::to_string(c.haveUser));
        EXPECT_EQ(rfb::ChooseVeNCryptSubtype(c.offered, {.haveUser = c.haveUser}), c.chosen);
    }
}

// Both lengths come first, as four big-endian bytes each, and the two texts follow without
// separators or terminators.
TEST(RfbVeNCrypt, PlainCredentialsAreLengthsThenTexts) {
    EXPECT_EQ(rfb::PlainCredentials("ann", "pw!"),
              (std::vector<std::uint8_t>{0, 0, 0, 3, 0, 0, 0, 3, 'a', 'n', 'n', 'p', 'w', '!'}));
    // Empty texts still send their two zero lengths, eight bytes in all.
    EXPECT_EQ(rfb::PlainCredentials("", ""), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    const std::string user = "\xC3\xA9l\xC3\xA8ve";  // UTF-8 goes as it is
    // The password length needs more than one byte, which shows the byte order: 300 = 1 * 256 +
    // 44, hence 0, 0, 1, 44. The user name has five letters but counts as 7, because two of them
    // take two bytes in UTF-8.
    const auto bytes = rfb::PlainCredentials(user, std::string(300, 'x'));
    ASSERT_EQ(bytes.size(), 8 + user.size() + 300);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 7, 0, 0, 1, 44}));
}

// The text depends on what was offered. For 258 it names the sub-type and explains the anonymous
// key exchange; for 256, which has no TLS at all, that explanation must be absent. Both cases
// mention the certificate.
TEST(RfbVeNCrypt, NoUsableSubtypeNamesWhatTheServerNeeds) {
    const std::string anonymous = rfb::NoUsableSubtypeText({258});
    EXPECT_NE(anonymous.find("TLSVnc (258)"), std::string::npos) << anonymous;
    EXPECT_NE(anonymous.find("anonymous Diffie-Hellman"), std::string::npos) << anonymous;
    EXPECT_NE(anonymous.find("X.509 certificate"), std::string::npos) << anonymous;
    const std::string plain = rfb::NoUsableSubtypeText({256});
    EXPECT_EQ(plain.find("Diffie-Hellman"), std::string::npos) << plain;
    EXPECT_NE(plain.find("X.509 certificate"), std::string::npos) << plain;
}

// Whole handshakes: the bytes before TLS, then (the caller's TLS handshake
// done) the bytes inside it, each fed whole, bytewise and in fives.
TEST(RfbVeNCrypt, ScriptedServers) {
    const std::vector<std::uint8_t> init = Bytes().ServerInit(320, 200, "tls desk");
    const std::vector<std::uint8_t> challenge(kChallenge.begin(), kChallenge.end());
    // A row with `insideTls` stands for a server that accepts the sub-type, so the loop appends
    // the acceptance byte 1 itself. A row that ends earlier leaves `insideTls` empty and spells
    // out any trailing bytes, as the refused sub-type does with {0}. In the wrong password row,
    // U32(1) reports failure and U32(21) is the length of "Authentication failed".
    const struct {
        const char* name;
        std::vector<std::uint8_t> beforeTls;
        std::vector<std::uint8_t> insideTls;  // fed only if the session asks for TLS
        std::optional<std::string> user;
        rfb::SecurityPolicy policy;
        // For refusals made before a sub-type is picked this is ClientBeforeTls(0), whose last
        // four bytes are only filler and are dropped before comparing. Error rows that leave it
        // empty don't check the output.
        std::vector<std::uint8_t> clientBeforeTls;
        std::vector<std::uint8_t> clientInsideTls;  // up to and including ClientInit
        // Empty means the handshake must succeed; `messagePart` is looked at only when an error is
        // expected.
        std::optional<ErrorKind> error;
        std::string messagePart;
        // True in the one row where the server also offers type 2, the policy doesn't require
        // encryption and the sub-types are unusable. With encryption required, or with 19 as the
        // sole type, there is nothing to fall back to.
        bool canRetry = false;
    } cases[] = {
        {"X509None", BeforeTls({19}, {260}), Concat({Bytes().U32(0), init}), {}, {}, ClientBeforeTls(260), {1}, {}, ""},
        {"X509Vnc", BeforeTls({19, 2}, {261, 260}), Concat({challenge, Bytes().U32(0), init}), {}, {},
         ClientBeforeTls(261), Concat({ResponseTo("pw"), {1}}), {}, ""},
        {"X509Plain", BeforeTls({19}, {260, 261, 262}), Concat({Bytes().U32(0), init}), "ann", {},
         ClientBeforeTls(262), Concat({rfb::PlainCredentials("ann", "pw"), {1}}), {}, ""},
        {"3.3: the server decides on VeNCrypt",
         Bytes().Text("RFB 003.003\n").U32(19).U8(0).U8(2).U8(0).U8(1).U32(260), Concat({Bytes().U32(0), init}), {},
         {.requireEncryption = true}, Bytes().Text("RFB 003.003\n").U8(0).U8(2).U32(260), {1}, {}, ""},
        {"encryption required and given", BeforeTls({2, 19, 1}, {261}), Concat({challenge, Bytes().U32(0), init}), {},
         {.requireEncryption = true}, ClientBeforeTls(261), Concat({ResponseTo("pw"), {1}}), {}, ""},

        {"X509Vnc wrong password", BeforeTls({19}, {261}),
         Concat({challenge, Bytes().U32(1).U32(21).Text("Authentication failed")}), {}, {}, ClientBeforeTls(261), {},
         ErrorKind::AuthenticationFailed, "Authentication failed"},
        {"X509Plain wrong password without reason", Concat({Bytes().Text("RFB 003.007\n").U8(1).U8(19).U8(0).U8(2).U8(0)
                                                                 .U8(1).U32(262)}),
         Bytes().U32(1), "ann", {}, Bytes().Text("RFB 003.007\n").U8(19).U8(0).U8(2).U32(262), {},
         ErrorKind::AuthenticationFailed, "user name or password is wrong"},
        {"only anonymous TLS, password offered too", BeforeTls({19, 2}, {258}), {}, {}, {}, ClientBeforeTls(0), {},
         ErrorKind::Unsupported, "X.509 certificate", true},
        {"only anonymous TLS and encryption required", BeforeTls({19, 2}, {258, 257}), {}, {},
         {.requireEncryption = true}, ClientBeforeTls(0), {}, ErrorKind::Unsupported, "requires an encrypted", false},
        {"only anonymous TLS, nothing else", BeforeTls({19}, {259}), {}, {}, {}, ClientBeforeTls(0), {},
         ErrorKind::Unsupported, "TLSPlain (259)", false},
        {"encryption required, none offered", Bytes().Text("RFB 003.008\n").U8(2).U8(2).U8(1), {}, {},
         {.requireEncryption = true}, {}, {}, ErrorKind::Unsupported, "requires an encrypted connection"},
        {"encryption required, 3.3 decides on the password", Bytes().Text("RFB 003.003\n").U32(2), {}, {},
         {.requireEncryption = true}, {}, {}, ErrorKind::Unsupported, "requires an encrypted connection"},
        {"VeNCrypt 0.1", Bytes().Text("RFB 003.008\n").U8(1).U8(19).U8(0).U8(1), {}, {}, {}, {}, {},
         ErrorKind::Unsupported, "VeNCrypt 0.1"},
        {"version not accepted", Bytes().Text("RFB 003.008\n").U8(1).U8(19).U8(0).U8(2).U8(0xFF), {}, {}, {}, {}, {},
         ErrorKind::Unsupported, "VeNCrypt 0.2"},
        {"no sub-types", BeforeTls({19}, {}), {}, {}, {}, {}, {}, ErrorKind::ConnectionRefused, "no VeNCrypt sub-type"},
        {"sub-type refused", Concat({BeforeTls({19}, {260}), {0}}), {}, {}, {}, {}, {}, ErrorKind::ConnectionRefused,
         "X509None (260)"},
        {"data before the TLS handshake", Concat({BeforeTls({19}, {260}), {1, 0x16}}), {}, {}, {}, {}, {},
         ErrorKind::Protocol, "before the TLS handshake"},
    };
    for (const auto& c : cases) {
        // Size 0 feeds everything at once. The other sizes make fields straddle calls: in fives,
        // the 12-byte version line ends two bytes into the third piece, which already carries the
        // start of the next message.
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            rfb_test::RecordingListener listener;
            listener.password = "pw";
            listener.user = c.user;
            rfb::SessionOptions options;
            options.security = c.policy;
            rfb::ClientSession session(options, listener);
            std::optional<ErrorKind> error;
            std::string message;
            std::vector<std::uint8_t> beforeTls;
            std::vector<std::uint8_t> insideTls;
            bool wantedTls = false;
            try {
                // The server's acceptance of the sub-type comes last before TLS.
                const bool accepted = !c.insideTls.empty();
                // When the sub-type is accepted, the feed stops exactly at the acceptance byte.
                // Inner bytes must not follow in the same stream, since data arriving before the
                // TLS handshake is a protocol error, as the last row checks.
                rfb_test::FeedInPieces(session, accepted ? Concat({c.beforeTls, {1}}) : c.beforeTls, piece);
                beforeTls = session.TakeOutput();
                wantedTls = session.WantsTls();
                if (wantedTls) {
                    session.TlsStarted();
                    rfb_test::FeedInPieces(session, c.insideTls, piece);
                }
            } catch (const rfb::RfbError& e) {
                error = e.Kind();
                message = e.what();
                // An exception from the first feed skips the TakeOutput above, so what was sent
                // until then is collected here. If the failure came inside TLS, `beforeTls` is
                // already filled and must not be overwritten with inner output.
                if (beforeTls.empty()) beforeTls = session.TakeOutput();
            }
            insideTls = session.TakeOutput();
            // Checked for every row, so a successful handshake or a wrong password must not
            // suggest a retry either.
            EXPECT_EQ(session.CanRetryWithoutVeNCrypt(), c.canRetry);
            if (c.error) {
                EXPECT_EQ(error, c.error) << message;
                EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
                EXPECT_FALSE(session.IsConnected());
                // Dropping the last four bytes leaves the version line, type 19 and version 0.2,
                // which is all the client may have sent when no sub-type suits it.
                if (!c.clientBeforeTls.empty() && c.insideTls.empty()) {
                    // Refused before a sub-type was chosen: nothing of one is sent.
                    const auto expected = std::vector<std::uint8_t>(c.clientBeforeTls.begin(), c.clientBeforeTls.end() - 4);
                    EXPECT_EQ(beforeTls, expected);
                }
                // A failure inside TLS comes after the sub-type was chosen, so here the full
                // client message is expected, sub-type included.
                if (!c.insideTls.empty()) EXPECT_EQ(beforeTls, c.clientBeforeTls);
                continue;
            }
            ASSERT_FALSE(error) << message;
            EXPECT_TRUE(wantedTls);
            EXPECT_EQ(beforeTls, c.clientBeforeTls);
            // The session may send more after ClientInit, so only the beginning is compared; the
            // size check keeps the iterator range below within bounds.
            ASSERT_GE(insideTls.size(), c.clientInsideTls.size());
            EXPECT_EQ(std::vector<std::uint8_t>(insideTls.begin(), insideTls.begin() + c.clientInsideTls.size()),
                      c.clientInsideTls);
            EXPECT_TRUE(session.IsConnected());
            // Has to be an ASSERT, because the lines below dereference `server`.
            ASSERT_TRUE(listener.server);
            EXPECT_EQ(listener.server->securityType, 19);
            const std::size_t n = c.clientBeforeTls.size();
            // Rebuilds the sub-type from the low two bytes of the expected client message, which
            // is enough for values of 260 to 262: 260 is sent as 0, 0, 1, 4, and (1 << 8) | 4 =
            // 260.
            const std::uint32_t sent = (std::uint32_t{c.clientBeforeTls[n - 2]} << 8) | c.clientBeforeTls[n - 1];
            EXPECT_EQ(listener.server->veNCryptSubtype, sent);
            EXPECT_EQ(listener.server->width, 320);
        }
    }
}

TEST(RfbVeNCrypt, NothingGoesOutBeforeTlsStarted) {
    // The password (X509Vnc) and the credentials (X509Plain) wait for TLS
    // even when the server's first inner bytes are already known.
    for (std::uint32_t subtype : {261u, 262u}) {
        SCOPED_TRACE(subtype);
        rfb_test::RecordingListener listener;
        listener.password = "pw";
        listener.user = "ann";
        rfb::ClientSession session({}, listener);
        rfb_test::FeedInPieces(session, Concat({BeforeTls({19}, {subtype}), {1}}), 0);
        EXPECT_EQ(session.TakeOutput(), ClientBeforeTls(subtype));
        EXPECT_TRUE(session.WantsTls());
        // The listener isn't even asked for the password until TLS has started.
        EXPECT_EQ(listener.passwordRequests, 0);
        session.TlsStarted();
        EXPECT_FALSE(session.WantsTls());
        // With X509Plain the client speaks first, so the credentials are ready as soon as TLS
        // starts. With X509Vnc the response depends on the server's challenge, which has not been
        // fed yet, so there must be no output.
        if (subtype == 262) {
            EXPECT_EQ(session.TakeOutput(), rfb::PlainCredentials("ann", "pw"));
        } else {
            EXPECT_FALSE(session.HasOutput());
        }
    }
}

// A server may offer 255 security types or sub-types: the refusal names a
// few and counts the rest, so that it fits a title.
TEST(RfbVeNCrypt, LongOffersAreNamedInShort) {
    Types manyTypes;
    // Types 50 to 249 make 200 entries. The message names the first four and counts the other 196;
    // likewise the 255 sub-types from 1000 to 1254 give four names and 251 more.
    for (unsigned type = 50; type < 250; ++type) manyTypes.push_back(static_cast<std::uint8_t>(type));
    Subtypes manySubtypes;
    for (std::uint32_t subtype = 1000; subtype < 1255; ++subtype) manySubtypes.push_back(subtype);
    Bytes manyTypesServer;
    manyTypesServer.Text("RFB 003.008\n").U8(static_cast<unsigned>(manyTypes.size()));
    for (std::uint8_t type : manyTypes) manyTypesServer.U8(type);
    Bytes repeatsServer;
    repeatsServer.Text("RFB 003.008\n").U8(255);
    // Starts with 18, as i = 0 is even, so the expected text lists TLS (18) before Tight (16).
    // Repeated entries are named once and don't count towards "more".
    for (int i = 0; i < 255; ++i) repeatsServer.U8(i % 2 ? 16 : 18);
    const struct {
        const char* name;
        std::vector<std::uint8_t> server;
        std::string names;  // as the message must give them
    } cases[] = {
        {"200 unknown security types", manyTypesServer, "type 50, type 51, type 52, type 53 and 196 more."},
        {"255 unknown sub-types", BeforeTls({19}, manySubtypes),
         "sub-type 1000, sub-type 1001, sub-type 1002, sub-type 1003 and 251 more."},
        {"255 entries of two types", repeatsServer, "does not support: TLS (18), Tight (16). This"},
        {"a few sub-types, all named", BeforeTls({19}, {1000, 258, 1001, 1002}),
         "sub-type 1000, TLSVnc (258), sub-type 1001, sub-type 1002. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rfb_test::RecordingListener listener;
        rfb::ClientSession session(rfb::SessionOptions{}, listener);
        std::string message;
        try {
            rfb_test::FeedInPieces(session, c.server, 0);
        } catch (const rfb::RfbError& e) {
            message = e.what();
        }
        // Also catches a session that fails to throw: `message` then stays empty and the search
        // finds nothing.
        EXPECT_NE(message.find(c.names), std::string::npos) << message;
        EXPECT_LT(message.size(), 400u) << message;
    }
}

TEST(RfbVeNCrypt, WaitsForAPasswordTheListenerLacksAndSendsNothingForItMeanwhile) {
    // Each path that needs a password: VNC authentication (3.8, and 3.3 where
    // the challenge comes with the type), X509Vnc and X509Plain inside TLS.
    const std::vector<std::uint8_t> result = Bytes().U32(0).ServerInit(64, 48, "d");
    // `server` already holds everything up to and including ServerInit, although the client has
    // not answered yet. The 3.3 row expects just the version line before the password, since there
    // the server dictates the type and the client sends no choice.
    const struct {
        const char* name;
        std::vector<std::uint8_t> beforeTls;  // empty: no VeNCrypt
        std::vector<std::uint8_t> server;     // after TLS started, if any
        std::vector<std::uint8_t> sentBeforePassword;
        std::vector<std::uint8_t> sentForPassword;  // "pw", user "ann"
    } cases[] = {
        {"3.8 VNC password", {}, Concat({Bytes().Text("RFB 003.008\n").U8(1).U8(2), {kChallenge.begin(), kChallenge.end()}, result}),
         Bytes().Text("RFB 003.008\n").U8(2), ResponseTo("pw")},
        {"3.3 VNC password", {}, Concat({Bytes().Text("RFB 003.003\n").U32(2), {kChallenge.begin(), kChallenge.end()}, result}),
         Bytes().Text("RFB 003.003\n"), ResponseTo("pw")},
        {"X509Vnc", Concat({BeforeTls({19}, {261}), {1}}), Concat({{kChallenge.begin(), kChallenge.end()}, result}),
         ClientBeforeTls(261), ResponseTo("pw")},
        {"X509Plain", Concat({BeforeTls({19}, {262}), {1}}), result, ClientBeforeTls(262),
         rfb::PlainCredentials("ann", "pw")},
    };
    for (const auto& c : cases) {
        for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
            // Each path runs twice: once with the password supplied during the wait, once with
            // PasswordReady called while the listener still has none.
            for (bool userAnswers : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece) +
                             (userAnswers ? ", answered" : ", not answered"));
                rfb_test::RecordingListener listener;
                listener.user = "ann";
                rfb::SessionOptions options;
                // Makes a missing password suspend the handshake, to be resumed by PasswordReady.
                // `listener.password` is therefore left unset until the wait has been observed.
                options.waitForPassword = true;
                rfb::ClientSession session(options, listener);
                std::vector<std::uint8_t> sent;
                // Gathers the output of all stages into one buffer, so bytes sent too early show
                // up in the comparison no matter at which stage they left.
                auto take = [&] {
                    const std::vector<std::uint8_t> output = session.TakeOutput();
                    sent.insert(sent.end(), output.begin(), output.end());
                };
                if (!c.beforeTls.empty()) {
                    rfb_test::FeedInPieces(session, c.beforeTls, piece);
                    ASSERT_TRUE(session.WantsTls());
                    take();
                    session.TlsStarted();
                }
                // The bytes behind the point where the password is needed arrive now as well. The
                // session has to keep them without acting on them, so it must be waiting and not
                // connected when the feed ends.
                rfb_test::FeedInPieces(session, c.server, piece);
                take();
                ASSERT_TRUE(session.AwaitsPassword());
                EXPECT_FALSE(session.IsConnected());
                EXPECT_EQ(sent, c.sentBeforePassword);
                if (userAnswers) listener.password = "pw";
                if (!userAnswers) {
                    try {
                        // Resuming without a password must end the session with
                        // AuthenticationFailed. If nothing is thrown, ADD_FAILURE records it, and
                        // the checks after the catch still run.
                        session.PasswordReady();
                        ADD_FAILURE() << "no password and no error";
                    } catch (const rfb::RfbError& error) {
                        EXPECT_EQ(error.Kind(), ErrorKind::AuthenticationFailed);
                        EXPECT_NE(std::string(error.what()).find("was given"), std::string::npos)
                            << error.what();
                    }
                    take();
                    // Unchanged output proves that no response or credentials made from an empty
                    // password went out before the failure.
                    EXPECT_EQ(sent, c.sentBeforePassword);
                    EXPECT_TRUE(session.HasFailed());
                    continue;
                }
                // No more server bytes are fed after this. The session becomes connected from the
                // result and ServerInit it kept during the wait, whichever piece size delivered
                // them.
                session.PasswordReady();
                take();
                EXPECT_FALSE(session.AwaitsPassword());
                EXPECT_TRUE(session.IsConnected());
                // More output, such as ClientInit, follows the password bytes, so this is a lower
                // bound that keeps the slice below in range. The slice skips what was sent before
                // the wait and compares just the answer.
                ASSERT_GE(sent.size(), c.sentBeforePassword.size() + c.sentForPassword.size());
                EXPECT_EQ(std::vector<std::uint8_t>(sent.begin() + c.sentBeforePassword.size(),
                                                    sent.begin() + c.sentBeforePassword.size() + c.sentForPassword.size()),
                          c.sentForPassword);
            }
        }
    }
}
