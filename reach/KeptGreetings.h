#pragma once

// Which servers greeted lately, as the per-user state file keeps them
// across program starts: one entry per server address in the section
// [Greetings], "host:port=<seconds since 1970, UTC>". A VNC server may count
// every connection that does not log in as a failed login and refuse the
// address after a few, so a greeting once answered (or a connection a
// viewer of ours made) is not asked again for a day. Portable, so the rules
// are table-tested natively.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/ServerAddress.h"

class IniDocument;

inline constexpr std::u16string_view kGreetingsSection = u"Greetings";
inline constexpr std::chrono::hours kGreetingKeptFor{24};

using UnixSeconds = std::int64_t;

// The key of a server: "host:port", the host in lower case (names and
// addresses match without regard to case), an IPv6 address in brackets.
std::u16string GreetingKey(const ServerAddress& server);

// When the server last greeted, if that was within the last day as of `now`
// (a time ahead of `now` by more than a minute, from a clock set back, is
// not believed).
std::optional<UnixSeconds> KeptGreetingAt(const IniDocument& state, std::u16string_view key, UnixSeconds now);

// Records a greeting (or a viewer's connection) at `at`, keeping a later one
// already there, and drops the entries older than a day: the file never
// grows beyond the servers of one day.
void KeepGreeting(IniDocument& state, std::u16string_view key, UnixSeconds at);
