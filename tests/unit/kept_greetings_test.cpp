/*
 * Checks the times of greetings kept per server in an INI document. GreetingKey makes the key from
 * a server's address, KeepGreeting stores a time under it and clears out entries of no more use,
 * and KeptGreetingAt returns the time only while it still holds. The current time is passed in, so
 * the tests choose it freely and do not depend on the clock.
 */
#include <gtest/gtest.h>

#include "common/Utf.h"
#include "reach/KeptGreetings.h"
#include "storage/IniDocument.h"

namespace {

constexpr UnixSeconds kDay = 24 * 3600;
constexpr UnixSeconds kNow = 1'800'000'000;

}  // namespace

TEST(KeptGreetings, AServerIsKeyedByItsAddressWhateverTheLetterCase) {
    // An IPv6 address is put in brackets, because its own colons could not be told from the one
    // before the port.
    const struct {
        ServerAddress server;
        const char16_t* key;
    } cases[] = {
        {{u"Xvnc.Example.COM", 5901}, u"xvnc.example.com:5901"},
        {{u"127.0.0.1", 5900}, u"127.0.0.1:5900"},
        {{u"::1", 5902}, u"[::1]:5902"},
        {{u"FE80::1", 1}, u"[fe80::1]:1"},
    };
    for (const auto& c : cases) EXPECT_EQ(GreetingKey(c.server), c.key) << Utf16ToUtf8(c.key);
}

TEST(KeptGreetings, AGreetingHoldsForADayAndAGarbledOrFutureOneNotAtAll) {
    IniDocument state = IniDocument::Parse(
        u"[Greetings]\r\n"
        u"fresh:5900=" + AsciiToUtf16(std::to_string(kNow - 3600)) + u"\r\n"
        u"edge:5900=" + AsciiToUtf16(std::to_string(kNow - kDay + 1)) + u"\r\n"
        u"stale:5900=" + AsciiToUtf16(std::to_string(kNow - kDay)) + u"\r\n"
        u"ahead:5900=" + AsciiToUtf16(std::to_string(kNow + 3600)) + u"\r\n"
        u"slightlyAhead:5900=" + AsciiToUtf16(std::to_string(kNow + 30)) + u"\r\n"
        u"garbled:5900=12ab\r\n"
        u"negative:5900=-5\r\n"
        u"huge:5900=99999999999999999999999\r\n"
        u"empty:5900=\r\n");
    // The limit is exact: at an age of 86399 seconds a greeting holds, at 86400 it does not. A
    // time 30 seconds ahead is still accepted, one an hour ahead is not. Text that is not a plain
    // number in range counts as no greeting.
    const struct {
        const char16_t* key;
        std::optional<UnixSeconds> at;
    } cases[] = {
        {u"fresh:5900", kNow - 3600},
        {u"FRESH:5900", kNow - 3600},  // keys match without regard to case
        {u"fresh:5901", std::nullopt},  // another port is another server
        {u"edge:5900", kNow - kDay + 1},
        {u"stale:5900", std::nullopt},
        {u"ahead:5900", std::nullopt},
        {u"slightlyAhead:5900", kNow + 30},
        {u"garbled:5900", std::nullopt},
        {u"negative:5900", std::nullopt},
        {u"huge:5900", std::nullopt},
        {u"empty:5900", std::nullopt},
        {u"missing:5900", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(KeptGreetingAt(state, c.key, kNow), c.at) << Utf16ToUtf8(c.key);
}

TEST(KeptGreetings, KeepingOneDropsTheStaleAndKeepsTheLaterTimeAndTheOtherSections) {
    IniDocument state = IniDocument::Parse(
        u"[Settings]\r\ncheckVncPort=0\r\n"
        u"[Greetings]\r\n"
        u"old:5900=" + AsciiToUtf16(std::to_string(kNow - 2 * kDay)) + u"\r\n"
        u"other:5900=" + AsciiToUtf16(std::to_string(kNow - 60)) + u"\r\n"
        u"Later:5900=" + AsciiToUtf16(std::to_string(kNow + 10)) + u"\r\n"
        u"junk:5900=x\r\n");
    // Storing one greeting also removes old, which is two days of age, and junk, which is not a
    // number.
    KeepGreeting(state, u"new:5900", kNow);
    KeepGreeting(state, u"later:5900", kNow);  // an earlier time does not replace a later one
    EXPECT_EQ(KeptGreetingAt(state, u"new:5900", kNow), kNow);
    EXPECT_EQ(KeptGreetingAt(state, u"later:5900", kNow), kNow + 10);
    EXPECT_EQ(KeptGreetingAt(state, u"other:5900", kNow), kNow - 60);
    EXPECT_EQ(state.Get(kGreetingsSection, u"old:5900"), std::nullopt);
    EXPECT_EQ(state.Get(kGreetingsSection, u"junk:5900"), std::nullopt);
    EXPECT_EQ(state.Get(u"Settings", u"checkVncPort"), u"0");

    // Written and read back, as the next start of the program reads it.
    const IniDocument again = IniDocument::Parse(state.ToText());
    // The same entry is asked for one second before its day is over and then exactly at the end.
    EXPECT_EQ(KeptGreetingAt(again, u"new:5900", kNow + kDay - 1), kNow);
    EXPECT_EQ(KeptGreetingAt(again, u"new:5900", kNow + kDay), std::nullopt);
    // The three left are other, Later and new; storing later did not add a second entry beside
    // Later.
    EXPECT_EQ(again.KeyNames(kGreetingsSection).size(), 3u);
}
