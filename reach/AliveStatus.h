#pragma once

// What a card knows of its server's alive checks, and how its status light
// explains itself: how and when the server last answered, or since when it
// has not. Portable, so the wording is table-tested natively.

#include <chrono>
#include <string>
#include <string_view>

// How a server answered its alive check.
enum class AliveAnswer {
    None,         // no answer within the time-outs (or no server to ask)
    UdpEcho,      // the UDP alive check came back unchanged
    VncGreeting,  // its TCP port greeted as a VNC server
    // No UDP answer, and the greeting, answered lately (or a viewer of ours
    // connected), was not asked again: a VNC server may count every
    // connection that does not log in against the address it came from and,
    // after a few, refuses that address for longer and longer, its user's
    // own logins included.
    GreetedBefore,
    // No UDP answer, and the user turned the greeting check off.
    NotChecked,
};

struct AliveStatus {
    bool checked = false;
    bool notChecked = false;  // the last check had no UDP answer and was not let ask the greeting
    AliveAnswer lastAnswer = AliveAnswer::None;  // of the last check that had one
    std::chrono::steady_clock::time_point answeredAt;
    bool greetingKept = false;   // later checks kept the greeting's answer without asking again
    bool silent = false;         // the last check had no answer
    std::u16string silentSince;  // the wall-clock time ("10:42") of the first check of the silence
};

// Records one check's result. clockNow: the wall-clock time of day as the
// user reads it, kept when a silence begins. greetedAt: for GreetedBefore,
// when the greeting kept was answered.
void NoteAliveAnswer(AliveStatus& status, AliveAnswer answer, std::chrono::steady_clock::time_point now,
                     std::u16string_view clockNow, std::chrono::steady_clock::time_point greetedAt = {});

// Whether the light shows neither online nor offline.
inline bool AliveUnknown(const AliveStatus& status) { return !status.checked || status.notChecked; }

// "Not checked yet", "Answered the VNC greeting 12 s ago", "Answered the
// UDP alive check 3 min ago", "No answer since 10:42"; a greeting kept
// without asking again says so, and so does a check that was not let ask.
std::u16string AliveHint(const AliveStatus& status, std::chrono::steady_clock::time_point now);
