/*
 * Keeps the running result of a server's alive checks and words it for the user. NoteAliveAnswer
 * folds each check into the status, and AliveHint later reads it without changing it. Ages come
 * from the steady clock, while the start of a silence is kept as ready-made clock text.
 */
#include "reach/AliveStatus.h"

#include <algorithm>

namespace {

std::u16string Decimal(long long value) {
    std::u16string text;
    for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
    return text;
}

// "12 s", "3 min", "2 h": as coarse as the age allows.
std::u16string Age(std::chrono::steady_clock::duration age) {
    using namespace std::chrono;
    // An answer time later than now shows as "0 s" rather than as a negative age.
    const long long seconds = std::max<long long>(0, duration_cast<std::chrono::seconds>(age).count());
    if (seconds < 60) return Decimal(seconds) + u" s";
    // Divisions round down: 119 s gives "1 min" and 7199 s "1 h".
    if (seconds < 3600) return Decimal(seconds / 60) + u" min";
    return Decimal(seconds / 3600) + u" h";
}

}  // namespace

void NoteAliveAnswer(AliveStatus& status, AliveAnswer answer, std::chrono::steady_clock::time_point now,
                     std::u16string_view clockNow, std::chrono::steady_clock::time_point greetedAt) {
    status.checked = true;
    status.notChecked = answer == AliveAnswer::NotChecked;
    status.greetingKept = answer == AliveAnswer::GreetedBefore;
    // Ends any silence but leaves the last answer and its time as they were.
    if (status.notChecked) {
        status.silent = false;
        status.silentSince.clear();
        return;
    }
    if (answer == AliveAnswer::GreetedBefore) {
        answer = AliveAnswer::VncGreeting;
        // The kept greeting is recorded under the time it was really answered, so its age goes on
        // growing from check to check; min keeps that time from lying in the future.
        now = std::min(greetedAt, now);
    }
    if (answer != AliveAnswer::None) {
        status.lastAnswer = answer;
        status.answeredAt = now;
        status.silent = false;
        status.silentSince.clear();
        return;
    }
    // Only the check that begins a silence sets the time.
    if (!status.silent) status.silentSince = std::u16string(clockNow);
    status.silent = true;
}

std::u16string AliveHint(const AliveStatus& status, std::chrono::steady_clock::time_point now) {
    // The flags are asked first because lastAnswer outlives a later silence or unchecked round.
    if (!status.checked) return u"Not checked yet";
    if (status.notChecked) return u"Not checked: no answer to the UDP alive check, and the VNC port is not checked";
    if (status.silent) return u"No answer since " + status.silentSince;
    const std::u16string how =
        status.lastAnswer == AliveAnswer::VncGreeting ? u"the VNC greeting" : u"the UDP alive check";
    std::u16string hint = u"Answered " + how + u" " + Age(now - status.answeredAt) + u" ago";
    if (status.greetingKept) hint += u" (asked once: servers count each such check as a failed login)";
    return hint;
}
