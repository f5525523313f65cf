#pragma once

// The walk of the alive check over many servers, side by side. Each server
// gets its own probe: first the UDP echo (one datagram of
// "ZVNC_alive_check", the reply compared exactly) and, only when that has no
// answer, the TCP greeting of a VNC server on the same port (connect, read
// the 12 bytes of its protocol version, close without answering). A server
// counts a connection that does not log in as a failed login (one may block
// the address after a few, for longer each time, until someone logs in from
// it), so a server that echoes is never connected to, and the caller says
// per target whether its greeting may be asked at all.
// A bounded number of probes runs at once, each with its own sockets, all
// waited on together: a walk over hosts that never answer takes about one
// time-out per batch, not one per host.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "reach/AliveStatus.h"
#include "reach/UdpPoll.h"

// A server greets within a round trip of the connection's: the greeting
// gets as long as the echo's reply, after it. Probes run in rounds of this
// many, so a walk over 1 000 servers that never answer takes two rounds of
// the echo's and the greeting's time-outs.
struct AliveWalkLimits {
    std::size_t probesAtOnce = 512;
    std::chrono::milliseconds udpReply = kAliveReplyTimeout;
    std::chrono::milliseconds greeting = kAliveReplyTimeout;
};

// What a probe does when the UDP echo has no answer.
enum class WhenUdpSilent {
    AskGreeting,    // connect and read the greeting
    GreetedBefore,  // the greeting was answered lately: answer GreetedBefore
    NotChecked,     // the user turned the greeting check off: answer NotChecked
    NoAnswer,       // not now (the echo answered last time): answer None
};

struct AliveTarget {
    std::u16string hostText;  // an address text (see ReadServerAddress)
    std::size_t token = 0;    // the caller's, handed back with the answer
    WhenUdpSilent whenUdpSilent = WhenUdpSilent::AskGreeting;
};

struct AliveWalk {
    // The next server to probe; nothing once the walk has met every one.
    std::function<std::optional<AliveTarget>()> next;
    // Called on the walking thread as each probe ends.
    std::function<void(const AliveTarget&, AliveAnswer)> answered;
    // Asked between steps: true ends the walk; probes under way are dropped
    // unanswered.
    std::function<bool()> stopRequested;
};

// Runs one walk on the calling thread; returns when every target has been
// answered or timed out, or when a stop was requested. Never throws.
void WalkAliveChecks(const AliveWalk& walk, const AliveWalkLimits& limits = {}) noexcept;
