#include <gtest/gtest.h>

#include "common/Utf.h"
#include "reach/AliveStatus.h"

using namespace std::chrono_literals;

TEST(AliveStatus, TheLightSaysHowAndWhenTheServerLastAnsweredOrSinceWhenItHasNot) {
    const auto start = std::chrono::steady_clock::time_point{} + 1000h;
    AliveStatus status;
    EXPECT_EQ(AliveHint(status, start), u"Not checked yet");

    // Each step: a check's result at a time, then the hint some time later.
    const struct {
        AliveAnswer answer;
        std::chrono::seconds at;
        const char16_t* clock;
        std::chrono::seconds readAt;
        const char16_t* hint;
    } steps[] = {
        {AliveAnswer::None, 0s, u"10:42", 5s, u"No answer since 10:42"},
        {AliveAnswer::None, 15s, u"10:43", 20s, u"No answer since 10:42"},  // the silence began at the first
        {AliveAnswer::VncGreeting, 30s, u"10:43", 42s, u"Answered the VNC greeting 12 s ago"},
        {AliveAnswer::UdpEcho, 45s, u"10:43", 48s, u"Answered the UDP alive check 3 s ago"},
        {AliveAnswer::UdpEcho, 50s, u"10:43", 50s + 179s, u"Answered the UDP alive check 2 min ago"},
        {AliveAnswer::VncGreeting, 60s, u"10:44", 60s + 7300s, u"Answered the VNC greeting 2 h ago"},
        {AliveAnswer::None, 8000s, u"12:55", 8001s, u"No answer since 12:55"},  // a new silence
        {AliveAnswer::VncGreeting, 8020s, u"12:55", 8021s, u"Answered the VNC greeting 1 s ago"},
        // Later walks keep the greeting without asking the server again: as
        // old as the greeting kept (here from 8020 s).
        {AliveAnswer::GreetedBefore, 8080s, u"12:56", 8140s,
         u"Answered the VNC greeting 2 min ago (asked once: servers count each such check as a failed login)"},
        {AliveAnswer::UdpEcho, 8200s, u"12:58", 8201s, u"Answered the UDP alive check 1 s ago"},
        {AliveAnswer::NotChecked, 8260s, u"12:59", 8261s,
         u"Not checked: no answer to the UDP alive check, and the VNC port is not checked"},
        {AliveAnswer::None, 8270s, u"12:59", 8271s, u"No answer since 12:59"},
        {AliveAnswer::UdpEcho, 8280s, u"13:00", 8282s, u"Answered the UDP alive check 2 s ago"},
    };
    for (const auto& s : steps) {
        NoteAliveAnswer(status, s.answer, start + s.at, s.clock, start + 8020s);
        EXPECT_EQ(AliveHint(status, start + s.readAt), s.hint) << Utf16ToUtf8(s.hint);
        EXPECT_EQ(AliveUnknown(status), s.answer == AliveAnswer::NotChecked) << Utf16ToUtf8(s.hint);
    }
}

// A greeting kept from an earlier start of the program: the card's first
// check after the start is online at once, as old as the greeting.
TEST(AliveStatus, AGreetingKeptFromAnEarlierRunIsOnlineWithItsAge) {
    const auto start = std::chrono::steady_clock::time_point{} + 1000h;
    AliveStatus status;
    NoteAliveAnswer(status, AliveAnswer::GreetedBefore, start, u"09:00", start - 3h);
    EXPECT_FALSE(status.silent);
    EXPECT_FALSE(AliveUnknown(status));
    EXPECT_EQ(AliveHint(status, start + 1s),
              u"Answered the VNC greeting 3 h ago (asked once: servers count each such check as a failed login)");
}
