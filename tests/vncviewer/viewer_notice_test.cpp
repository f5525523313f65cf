/*
 * Checks the rules behind the notice a session shows while it is connecting, lost or failed.
 * ReconnectsByItself decides whether a failure leads to another attempt, ReconnectDelaySeconds how
 * long to wait before it, and SecondsLeft turns the deadline into the number on display. NoticeFor
 * builds text, button and alarm flag from a NoticeState. The functions are called with plain
 * values, so no test needs a window, a server or a clock.
 */
#include <gtest/gtest.h>

#include "vncviewer/ConnectionNotice.h"

using viewer::FailureKind;
using viewer::NoticeKind;

// The pause doubles from one second: attempt 5 waits 16, and attempt 6 would wait 32 but is held
// at 30.
TEST(ViewerNotice, ReconnectPausesGrowToThirtySeconds) {
    const int expected[] = {1, 2, 4, 8, 16, 30, 30, 30};
    for (int attempt = 1; attempt <= 8; ++attempt) {
        EXPECT_EQ(viewer::ReconnectDelaySeconds(attempt), expected[attempt - 1]) << "attempt " << attempt;
    }
    // Plain doubling would overflow an int long before this attempt, so the limit has to hold for
    // large numbers too.
    EXPECT_EQ(viewer::ReconnectDelaySeconds(1000), 30);
    // Attempts count from 1; a 0 gets the shortest pause.
    EXPECT_EQ(viewer::ReconnectDelaySeconds(0), 1);
}

// Two conditions must meet: the failure is one of the network, and the session was running or
// already reconnecting. A refusal or a protocol error ends the attempts even during a
// reconnection.
TEST(ViewerNotice, OnlyLostConnectionsAreTriedAgainByThemselves) {
    const struct {
        FailureKind failure;
        bool wasRunning;
        bool reconnecting;
        bool again;
    } cases[] = {
        {FailureKind::Network, true, false, true},    // the server went away
        {FailureKind::Network, false, true, true},    // still away at an attempt
        {FailureKind::Network, true, true, true},     // went away again
        {FailureKind::Network, false, false, false},  // never connected: refused, unknown host
        {FailureKind::Refused, false, false, false},  // wrong password
        {FailureKind::Refused, false, true, false},   // the server came back with another password
        {FailureKind::Refused, true, false, false},
        {FailureKind::Protocol, true, false, false},  // a hostile picture
        {FailureKind::Protocol, false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(viewer::ReconnectsByItself(c.failure, c.wasRunning, c.reconnecting), c.again)
            << static_cast<int>(c.failure) << " " << c.wasRunning << " " << c.reconnecting;
    }
}

TEST(ViewerNotice, TextsAndButtonsFollowTheState) {
    const struct {
        // After the kind come the address, a ready message, the attempt and the seconds left: 2, 4
        // reads as "in 4 s (attempt 2)". The Failed and Impossible rows show the ready message and
        // not the address.
        viewer::NoticeState state;
        std::u16string text;
        std::u16string button;
        bool alarm;
    } cases[] = {
        {{NoticeKind::None, u"h:5900", u"", 0, 0}, u"", u"", false},
        {{NoticeKind::Connecting, u"office:5901", u"", 0, 0}, u"Connecting to office:5901\u2026", u"", false},
        {{NoticeKind::WaitingToRetry, u"office:5901", u"", 2, 4},
         u"The connection to office:5901 was lost. Reconnecting in 4 s (attempt 2)\u2026", u"Reconnect now", true},
        {{NoticeKind::WaitingToRetry, u"[::1]:5900", u"", 11, 30},
         u"The connection to [::1]:5900 was lost. Reconnecting in 30 s (attempt 11)\u2026", u"Reconnect now", true},
        {{NoticeKind::Reconnecting, u"office:5901", u"", 3, 0},
         u"The connection to office:5901 was lost. Reconnecting (attempt 3)\u2026", u"", true},
        {{NoticeKind::Failed, u"office:5901", u"Authentication failed. The server did not accept the password.", 0, 0},
         u"Authentication failed. The server did not accept the password.", u"Try again", true},
        {{NoticeKind::Impossible, u"", u"No server was given to connect to.", 0, 0},
         u"No server was given to connect to.\n\nClose this session to end it.", u"", true},
    };
    for (const auto& c : cases) {
        const viewer::Notice notice = viewer::NoticeFor(c.state);
        // Adds the kind to a failure's output, since the checks below do not name the row.
        SCOPED_TRACE(static_cast<int>(c.state.kind));
        EXPECT_EQ(notice.text, c.text);
        EXPECT_EQ(notice.button, c.button);
        EXPECT_EQ(notice.alarm, c.alarm);
        // Holds for each row: no text may contain these words.
        EXPECT_EQ(notice.text.find(u"this window"), std::u16string::npos);
    }
}

// A started second counts in full: with 3999 ms left it still says 4, with 1 ms left 1, so 0
// appears only once the deadline is reached. Past it, at 5000 against 4000, the unsigned
// difference would wrap to a huge number, yet 0 is expected.
TEST(ViewerNotice, CountdownRoundsUp) {
    const struct {
        unsigned long long now, deadline;
        int left;
    } cases[] = {{0, 4000, 4}, {1, 4000, 4}, {999, 4000, 4}, {1000, 4000, 3}, {3999, 4000, 1}, {4000, 4000, 0}, {5000, 4000, 0}};
    for (const auto& c : cases) EXPECT_EQ(viewer::SecondsLeft(c.now, c.deadline), c.left) << c.now << " " << c.deadline;
}
