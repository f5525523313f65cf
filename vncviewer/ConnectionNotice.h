#pragma once

// What the viewer's window says about its connection, and when it connects
// again by itself. Portable, so the schedule and the texts are table-tested
// natively; the window keeps the state and draws the notice.
//
// A session that was running and lost its connection for a network reason
// (the server went away, the network failed) is tried again after 1, 2, 4,
// 8 and 16 s, then every 30 s, as long as the attempts fail the same way. A
// connection that never completed (refused, wrong password, unknown host) is
// not: its notice offers "Try again".

#include <string>

namespace viewer {

// Why a connection ended.
enum class FailureKind {
    Network,   // no connection, no answer, or the connection broke
    Refused,   // the server refused the viewer or its password
    Protocol,  // the server sent what this viewer cannot or will not take
};

// The pause before reconnect attempt `attempt` (1 for the first).
int ReconnectDelaySeconds(int attempt);

// Whether the viewer connects again by itself after a connection ended:
// `wasRunning` it had completed its handshake, `reconnecting` it was an
// attempt of the schedule.
bool ReconnectsByItself(FailureKind failure, bool wasRunning, bool reconnecting);

enum class NoticeKind {
    None,             // the picture alone
    Connecting,       // the first connection, or one the user asked for
    WaitingToRetry,   // lost: counting down to the next attempt
    Reconnecting,     // lost: an attempt under way
    Failed,           // ended; the user may try again
    Impossible,       // nothing to try (no address, an encryption plug-in)
};

struct NoticeState {
    NoticeKind kind = NoticeKind::None;
    std::u16string server;  // as the user knows it: host:port
    std::u16string reason;  // Failed, Impossible: why, a sentence or more
    int attempt = 0;        // WaitingToRetry, Reconnecting
    int secondsLeft = 0;    // WaitingToRetry
};

struct Notice {
    std::u16string text;    // empty: no notice
    std::u16string button;  // empty: none; Enter presses it too
    bool alarm = false;     // drawn as a fault
};

Notice NoticeFor(const NoticeState& state);

// Whole seconds left until `deadline`, rounded up; 0 once it passed.
int SecondsLeft(unsigned long long nowMs, unsigned long long deadlineMs);

}  // namespace viewer
