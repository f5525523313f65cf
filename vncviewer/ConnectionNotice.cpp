/*
 * Turns the state of a connection into the words, button and alarm flag of its notice, and does
 * the arithmetic of the reconnect schedule. The functions depend on their arguments alone: no
 * state is kept and no clock is read, so the caller supplies the attempt number and both times.
 */
#include "vncviewer/ConnectionNotice.h"

#include <iterator>

#include "common/Utf.h"

namespace viewer {
namespace {

constexpr int kDelays[] = {1, 2, 4, 8, 16};
constexpr int kLongestDelay = 30;

std::u16string Number(int value) { return AsciiToUtf16(std::to_string(value)); }

std::u16string Lost(const std::u16string& server) { return u"The connection to " + server + u" was lost."; }

}  // namespace

int ReconnectDelaySeconds(int attempt) {
    if (attempt < 1) attempt = 1;
    const int known = static_cast<int>(std::size(kDelays));
    // Attempts count from 1: attempt 5 reads kDelays[4], 16 s, and attempt 6 gets 30 s. The clamp
    // above keeps 0 or less from indexing before the table.
    return attempt <= known ? kDelays[attempt - 1] : kLongestDelay;
}

bool ReconnectsByItself(FailureKind failure, bool wasRunning, bool reconnecting) {
    // A retry that cannot connect never completes its handshake, so wasRunning alone would end the
    // schedule after one failed attempt.
    return failure == FailureKind::Network && (wasRunning || reconnecting);
}

Notice NoticeFor(const NoticeState& state) {
    Notice notice;
    switch (state.kind) {
        case NoticeKind::None: break;
        case NoticeKind::Connecting: notice.text = u"Connecting to " + state.server + u"\u2026"; break;
        case NoticeKind::WaitingToRetry:
            notice.text = Lost(state.server) + u" Reconnecting in " + Number(state.secondsLeft) + u" s (attempt " +
                          Number(state.attempt) + u")\u2026";
            notice.button = u"Reconnect now";
            notice.alarm = true;
            break;
        case NoticeKind::Reconnecting:
            notice.text = Lost(state.server) + u" Reconnecting (attempt " + Number(state.attempt) + u")\u2026";
            notice.alarm = true;
            break;
        case NoticeKind::Failed:
            notice.text = state.reason;
            notice.button = u"Try again";
            notice.alarm = true;
            break;
        case NoticeKind::Impossible:
            notice.text = state.reason + u"\n\nClose this session to end it.";
            notice.alarm = true;
            break;
    }
    return notice;
}

int SecondsLeft(unsigned long long nowMs, unsigned long long deadlineMs) {
    // Must come before the subtraction, which is unsigned and would wrap to a huge number once the
    // deadline has passed.
    if (nowMs >= deadlineMs) return 0;
    // Adding 999 rounds up: 1 ms and 1000 ms left both give 1, 1001 ms gives 2.
    return static_cast<int>((deadlineMs - nowMs + 999) / 1000);
}

}  // namespace viewer
