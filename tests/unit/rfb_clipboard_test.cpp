// The extended clipboard through the session: caps answered with the
// viewer's own, the server's notices turned into requests, its text handed
// on as UTF-8, the viewer's text offered, asked for and sent.

#include <gtest/gtest.h>
#include <zlib.h>

#include "RfbTestSupport.h"
#include "rfb/ExtendedClipboard.h"
#include "rfb/RfbError.h"

using rfb_test::Bytes;
namespace cb = rfb::clipboard;

namespace {

// A ServerCutText whose negative length announces flags and `payload`.
Bytes ServerExtended(std::uint32_t flags, const std::vector<std::uint8_t>& payload = {}) {
    return Bytes().U8(3).U8(0).U8(0).U8(0).U32(static_cast<std::uint32_t>(-static_cast<std::int64_t>(4 + payload.size())))
        .U32(flags).Raw(payload);
}

std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<std::uint8_t> packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 6), Z_OK);
    packed.resize(size);
    return packed;
}

// What the viewer compressed: a stream of its own, flushed but not finished
// (a receiver that reads exactly the text's bytes must not meet its end).
std::vector<std::uint8_t> Inflated(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> plain(1 << 16);
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = plain.data();
    stream.avail_out = static_cast<uInt>(plain.size());
    EXPECT_EQ(inflate(&stream, Z_SYNC_FLUSH), Z_OK);
    EXPECT_EQ(stream.avail_in, 0u);
    plain.resize(plain.size() - stream.avail_out);
    inflateEnd(&stream);
    return plain;
}

std::string WithNul(std::string text) { return text + '\0'; }

// The text entry of a provide message: length word, the bytes as given.
std::vector<std::uint8_t> TextEntry(const std::string& bytes) {
    return Bytes().U32(static_cast<std::uint32_t>(bytes.size())).Text(bytes);
}

// One message the viewer sent through the extended clipboard.
struct Sent {
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> payload;
};

// The extended clipboard messages in the viewer's output; any other message
// fails the test.
std::vector<Sent> ExtendedMessages(const std::vector<std::uint8_t>& out) {
    std::vector<Sent> messages;
    std::size_t at = 0;
    auto u32 = [&](std::size_t i) {
        return (std::uint32_t{out[i]} << 24) | (std::uint32_t{out[i + 1]} << 16) | (std::uint32_t{out[i + 2]} << 8) | out[i + 3];
    };
    while (at < out.size()) {
        EXPECT_EQ(out[at], 6) << "message type at " << at;
        if (out[at] != 6 || at + 12 > out.size()) break;
        const auto length = static_cast<std::int32_t>(u32(at + 4));
        EXPECT_LT(length, -3) << "not an extended message";
        if (length >= -3) break;
        const std::size_t size = static_cast<std::size_t>(-static_cast<std::int64_t>(length));
        messages.push_back({u32(at + 8), std::vector<std::uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(at + 12),
                                                                   out.begin() + static_cast<std::ptrdiff_t>(at + 8 + size))});
        at += 8 + size;
    }
    return messages;
}

constexpr std::uint32_t kAllActions = cb::kRequest | cb::kPeek | cb::kNotify | cb::kProvide;

// A session past its handshake whose server sent caps with `actions`.
struct ClipboardSession {
    explicit ClipboardSession(std::uint32_t actions, std::uint32_t textLimit = 1 << 20) : connected(4, 4) {
        EXPECT_FALSE(connected.session.HasExtendedClipboard());
        connected.Feed(ServerExtended(cb::kCaps | actions | cb::kText, Bytes().U32(textLimit)));
        caps = ExtendedMessages(connected.session.TakeOutput());
    }
    std::vector<Sent> Exchange(const Bytes& fromServer) {
        connected.Feed(fromServer);
        return ExtendedMessages(connected.session.TakeOutput());
    }
    rfb_test::ConnectedSession connected;
    std::vector<Sent> caps;
};

}  // namespace

TEST(ExtendedClipboard, ServerCapsAreAnsweredWithTheViewersOwn) {
    ClipboardSession s(kAllActions);
    EXPECT_TRUE(s.connected.session.HasExtendedClipboard());
    ASSERT_EQ(s.caps.size(), 1u);
    EXPECT_EQ(s.caps[0].flags, cb::kCaps | kAllActions | cb::kText);
    EXPECT_EQ(s.caps[0].payload, std::vector<std::uint8_t>(Bytes().U32(32u << 20)));  // the session's cut-text limit for text
}

TEST(ExtendedClipboard, TheServersTextIsAskedForAndHandedOnAsUtf8) {
    ClipboardSession s(kAllActions);
    // A notice of text: the viewer asks for it; a notice without text: nothing.
    const auto asked = s.Exchange(ServerExtended(cb::kNotify | cb::kText));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].flags, cb::kRequest | cb::kText);
    EXPECT_TRUE(asked[0].payload.empty());
    EXPECT_TRUE(s.Exchange(ServerExtended(cb::kNotify)).empty());

    const struct {
        std::string sent;  // as the server sends it: CR LF, closing NUL
        std::string handed;
    } cases[] = {
        {WithNul("Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93\r\n\xE6\x97\xA5\xE6\x9C\xAC"),
         "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93\n\xE6\x97\xA5\xE6\x9C\xAC"},
        {WithNul("one\rtwo\r\n\r\n"), "one\ntwo\n\n"},
        {std::string("no NUL at the end"), "no NUL at the end"},
        {std::string("\0", 1), ""},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(s.Exchange(ServerExtended(cb::kProvide | cb::kText, Compressed(TextEntry(c.sent)))).empty());
        ASSERT_FALSE(s.connected.listener.clipboardTexts.empty());
        EXPECT_EQ(s.connected.listener.clipboardTexts.back(), c.handed);
    }
    EXPECT_TRUE(s.connected.listener.cutTexts.empty());
    EXPECT_FALSE(s.connected.session.HasFailed());
}

TEST(ExtendedClipboard, TheViewersTextIsOfferedAndSentWhenAskedFor) {
    ClipboardSession s(kAllActions);
    // Peeked at before the viewer has text: a notice of nothing.
    auto sent = s.Exchange(ServerExtended(cb::kPeek));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flags, cb::kNotify);

    s.connected.session.SendClipboardText("caf\xC3\xA9\nline \xE2\x9C\x93");
    sent = ExtendedMessages(s.connected.session.TakeOutput());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flags, cb::kNotify | cb::kText);

    sent = s.Exchange(ServerExtended(cb::kRequest | cb::kText));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flags, cb::kProvide | cb::kText);
    EXPECT_EQ(Inflated(sent[0].payload.data(), sent[0].payload.size()),
              TextEntry(WithNul("caf\xC3\xA9\r\nline \xE2\x9C\x93")));

    sent = s.Exchange(ServerExtended(cb::kPeek));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flags, cb::kNotify | cb::kText);
}

TEST(ExtendedClipboard, WhatTheServerTakesDecidesHowTextGoes) {
    {  // no notices: the text goes at once, first as Latin-1 cut text, then as UTF-8
        ClipboardSession s(cb::kProvide | cb::kRequest);
        s.connected.session.SendClipboardText("a\n\xC3\xA9\xE2\x9C\x93" "b");
        const std::vector<std::uint8_t> out = s.connected.session.TakeOutput();
        const std::vector<std::uint8_t> legacy = Bytes().U8(6).U8(0).U8(0).U8(0).U32(5).Text("a\n\xE9" "?b");
        ASSERT_GT(out.size(), legacy.size());
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(legacy.size())), legacy);
        const auto sent = ExtendedMessages(std::vector<std::uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(legacy.size()), out.end()));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].flags, cb::kProvide | cb::kText);
        EXPECT_EQ(Inflated(sent[0].payload.data(), sent[0].payload.size()),
                  TextEntry(WithNul("a\r\n\xC3\xA9\xE2\x9C\x93" "b")));
    }
    {  // no requests accepted: a notice of text is not followed by a request
        ClipboardSession s(cb::kNotify | cb::kProvide);
        EXPECT_TRUE(s.Exchange(ServerExtended(cb::kNotify | cb::kText)).empty());
    }
    {  // a text longer than the server's limit (CR LF and NUL counted) is not sent
        ClipboardSession s(kAllActions, 5);
        s.connected.session.SendClipboardText("ab\ncd");  // "ab\r\ncd\0": 7 bytes
        EXPECT_EQ(ExtendedMessages(s.connected.session.TakeOutput()).size(), 1u);  // the notice
        EXPECT_TRUE(s.Exchange(ServerExtended(cb::kRequest | cb::kText)).empty());
    }
    {  // without the server's caps nothing goes this way
        rfb_test::ConnectedSession plain(4, 4);
        plain.session.SendClipboardText("x");
        EXPECT_TRUE(plain.session.TakeOutput().empty());
    }
}

TEST(ExtendedClipboard, BadOrOversizedServerDataIsHandledWithoutHarm) {
    {  // too large to take: skipped unread, the next message still understood
        rfb_test::ConnectedSession connected(4, 4, rfb::SessionOptions{.maxCutText = 64});
        std::vector<std::uint8_t> big(20000, 'x');
        connected.Feed(Bytes().Raw(ServerExtended(cb::kProvide | cb::kText, big)).U8(2), 7);
        EXPECT_TRUE(connected.listener.clipboardTexts.empty());
        EXPECT_EQ(connected.listener.bells, 1);
        EXPECT_FALSE(connected.session.HasFailed());
    }
    const struct {
        const char* name;
        std::vector<std::uint8_t> payload;
    } broken[] = {
        {"not zlib", Bytes().Text("garbage!")},
        {"text longer than the limit", Compressed(TextEntry(std::string(200, 'y')))},
        {"text shorter than its length", Compressed(Bytes().U32(50).Text("short"))},
    };
    for (const auto& c : broken) {
        rfb_test::ConnectedSession connected(4, 4, rfb::SessionOptions{.maxCutText = 100});
        EXPECT_THROW(connected.Feed(ServerExtended(cb::kProvide | cb::kText, c.payload)), rfb::RfbError) << c.name;
        EXPECT_TRUE(connected.session.HasFailed()) << c.name;
    }
}

TEST(ExtendedClipboard, Utf8TextAsLatin1) {
    const struct {
        std::string utf8;
        std::string latin1;
    } cases[] = {
        {"plain\n", "plain\n"},
        {"caf\xC3\xA9 \xC2\xA0\xC3\xBF", "caf\xE9 \xA0\xFF"},           // U+00E9, U+00A0, U+00FF
        {"\xC4\x80 \xE2\x9C\x93 \xF0\x9F\x98\x80", "? ? ?"},         // beyond Latin-1: one '?' each
        {"\xC3", "?"}, {"\xE2\x9C", "?"}, {"\x80x", "?x"}, {"\xC0\xAF", "?"},  // cut short, stray, overlong
    };
    for (const auto& c : cases) EXPECT_EQ(rfb::Latin1FromUtf8(c.utf8), c.latin1) << ::testing::PrintToString(c.utf8);
}
