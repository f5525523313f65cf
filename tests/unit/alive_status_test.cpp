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
    };
    for (const auto& s : steps) {
        NoteAliveAnswer(status, s.answer, start + s.at, s.clock);
        EXPECT_EQ(AliveHint(status, start + s.readAt), s.hint) << Utf16ToUtf8(s.hint);
    }
}
