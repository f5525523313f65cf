/*
 * Checks the translation between session settings and their stored key and value texts, in both
 * directions. The caller supplies the text encoding and decoding as callbacks, and for reading
 * also a lookup that yields no value for a missing key. The tests pass marker callbacks, so the
 * results show which fields went through them and which were converted directly as flags or
 * numbers.
 */
#include <gtest/gtest.h>

#include <map>

#include "storage/SessionSettings.h"

namespace {

// The session's name is not among the keys: encoding leaves it out, and decoding gets it as a
// separate argument. The spelling "alternativeKeybaord" is part of the stored format, so
// correcting it would make existing values unreadable under the new key.
const std::u16string_view kKeyOrder[] = {
    u"host", u"repeater", u"idNumber", u"encryptionPlugin", u"useEncryption", u"user", u"password",
    u"encoder", u"viewOnly", u"cursorType", u"disableClipboard", u"alternativeKeybaord", u"notification",
    u"useRepeater", u"checkVncPort",
};

}  // namespace

TEST(SessionValues, EncodesEveryKeyInFileOrder) {
    SessionSettings s;
    s.name = u"ignored";
    s.host = u"h:1";
    s.repeater = u"r:2";
    s.idNumber = u"ID:7";
    s.useRepeater = true;
    s.encryptionPlugin = u"plug";
    s.user = u"u";
    s.password = u"p";
    s.encoder = u"Tight";
    s.viewOnly = true;
    s.cursorType = -3;
    s.alternativeKeybaord = true;
    s.notification = u"hello";
    s.checkVncPort = false;

    std::vector<std::u16string_view> encodedTexts;
    // The angle brackets mark whatever passed through the callback: host becomes "<h:1>", while
    // viewOnly stays a bare "1". The recorded keys also prove the order of the calls.
    const StoredValues values = EncodeSessionValues(s, [&](std::u16string_view key, std::u16string_view text) {
        encodedTexts.push_back(key);
        return u"<" + std::u16string(text) + u">";
    });
    ASSERT_EQ(values.size(), std::size(kKeyOrder));
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].first, kKeyOrder[i]);

    const std::map<std::u16string_view, std::u16string> byKey(values.begin(), values.end());
    EXPECT_EQ(byKey.at(u"host"), u"<h:1>");
    EXPECT_EQ(byKey.at(u"password"), u"<p>");
    // Never set above, yet written: a flag at its default still gets its key, with "0" for off.
    EXPECT_EQ(byKey.at(u"useEncryption"), u"0");
    EXPECT_EQ(byKey.at(u"viewOnly"), u"1");
    EXPECT_EQ(byKey.at(u"cursorType"), u"-3");
    EXPECT_EQ(byKey.at(u"useRepeater"), u"1");
    EXPECT_EQ(byKey.at(u"checkVncPort"), u"0");
    // Only the eight texts go through the text encoding.
    const std::vector<std::u16string_view> texts = {u"host", u"repeater", u"idNumber", u"encryptionPlugin",
                                                    u"user", u"password", u"encoder", u"notification"};
    EXPECT_EQ(encodedTexts, texts);
}

TEST(SessionValues, DecodesWithDefaultsForMissingKeys) {
    const auto nothing = [](std::u16string_view) { return std::optional<std::u16string_view>(); };
    int decoded = 0;
    // The callback counts its calls because a missing key must take its default directly. Passing
    // a default such as "video" through the decoder would treat plain text as encoded.
    const SessionSettings defaults = DecodeSessionValues(u"Office", nothing, [&](std::u16string_view, std::u16string_view) {
        ++decoded;
        return std::u16string(u"never");
    });
    EXPECT_EQ(decoded, 0);
    SessionSettings expected;
    expected.name = u"Office";
    expected.encoder = u"video";
    expected.cursorType = 2;
    EXPECT_EQ(defaults, expected);

    // Flags are read as numbers, and nonzero means on: "2" and "$1" turn theirs on, the latter as
    // hexadecimal, as is "0x3" for the cursor. "yes" is no number, so useRepeater keeps its
    // default, off.
    const std::map<std::u16string_view, std::u16string_view> stored = {
        {u"host", u"h"}, {u"viewOnly", u"2"}, {u"useRepeater", u"yes"}, {u"cursorType", u"0x3"},
        {u"disableClipboard", u"$1"}, {u"encoder", u""},
    };
    const SessionSettings read = DecodeSessionValues(
        u"S",
        [&](std::u16string_view key) {
            const auto found = stored.find(key);
            return found == stored.end() ? std::optional<std::u16string_view>() : found->second;
        },
        [](std::u16string_view key, std::u16string_view value) { return std::u16string(key) + u":" + std::u16string(value); });
    EXPECT_EQ(read.host, u"host:h");
    EXPECT_EQ(read.encoder, u"encoder:");  // present but empty: decoded, no default
    EXPECT_TRUE(read.viewOnly);
    EXPECT_FALSE(read.useRepeater);
    EXPECT_TRUE(read.disableClipboard);
    EXPECT_EQ(read.cursorType, 3);

    // An unreadable number acts like a missing key: "three" gives the default 2, not 0.
    const SessionSettings badCursor = DecodeSessionValues(
        u"S", [](std::u16string_view key) {
            return key == u"cursorType" ? std::optional<std::u16string_view>(u"three") : std::nullopt;
        },
        [](std::u16string_view, std::u16string_view v) { return std::u16string(v); });
    EXPECT_EQ(badCursor.cursorType, 2);
}

// "Check the VNC port" is on unless the section turns it off: files written
// before the key existed keep the alive check as it was.
TEST(SessionValues, TheVncPortCheckIsOnUnlessTheKeySaysOff) {
    // Off takes a text that parses to zero, so "0x0" counts as well as "0". The empty text and
    // "no" do not parse and fall back to this key's default, which is on, unlike useRepeater's.
    const struct {
        std::optional<std::u16string_view> stored;
        bool check;
    } cases[] = {
        {std::nullopt, true}, {u"1", true}, {u"0", false}, {u"", true}, {u"no", true}, {u"0x0", false},
    };
    for (const auto& c : cases) {
        const SessionSettings read = DecodeSessionValues(
            u"S",
            [&](std::u16string_view key) {
                return key == u"checkVncPort" ? c.stored : std::optional<std::u16string_view>();
            },
            [](std::u16string_view, std::u16string_view v) { return std::u16string(v); });
        EXPECT_EQ(read.checkVncPort, c.check) << (c.stored ? std::string(c.stored->begin(), c.stored->end()) : "missing");
    }
}
