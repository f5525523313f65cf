/*
 * Keeps one time per server in a section of an INI document and judges it by its age. Lookup and
 * rewrite share one parser and one freshness test, so an entry that a lookup would ignore is also
 * dropped at the next write. The current time comes from the caller.
 */
#include "reach/KeptGreetings.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/Utf.h"
#include "storage/CaseFold.h"
#include "storage/IniDocument.h"

namespace {

constexpr UnixSeconds kKeptSeconds = std::chrono::duration_cast<std::chrono::seconds>(kGreetingKeptFor).count();
constexpr UnixSeconds kClockSlack = 60;

std::optional<UnixSeconds> StoredTime(const IniDocument& state, std::u16string_view key) {
    const std::optional<std::u16string_view> text = state.Get(kGreetingsSection, key);
    if (!text || text->empty()) return std::nullopt;
    UnixSeconds seconds = 0;
    for (char16_t c : *text) {
        // Stopping at (max - 9) / 10 keeps the next step, times ten plus a digit, within 64 bits.
        // A sign is refused too, so no result is negative.
        if (c < u'0' || c > u'9' || seconds > (std::numeric_limits<UnixSeconds>::max() - 9) / 10) return std::nullopt;  // garbled: no greeting
        seconds = seconds * 10 + (c - u'0');
    }
    return seconds;
}

// With now = 100000, times from 13601 to 100060 pass; 13600 is exactly 86400 seconds old and
// fails.
bool Fresh(UnixSeconds at, UnixSeconds now) { return at <= now + kClockSlack && now - at < kKeptSeconds; }

std::u16string Decimal(UnixSeconds value) { return AsciiToUtf16(std::to_string(value)); }

}  // namespace

std::u16string GreetingKey(const ServerAddress& server) {
    std::u16string host;
    host.reserve(server.host.size());
    for (char16_t c : server.host) host += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
    // The brackets part the address's own colons from the port's: FE80::1 with port 5900 becomes
    // [fe80::1]:5900.
    if (host.find(u':') != std::u16string::npos) host = u"[" + host + u"]";
    return host + u":" + Decimal(server.port);
}

std::optional<UnixSeconds> KeptGreetingAt(const IniDocument& state, std::u16string_view key, UnixSeconds now) {
    const std::optional<UnixSeconds> at = StoredTime(state, key);
    if (!at || !Fresh(*at, now)) return std::nullopt;
    return at;
}

void KeepGreeting(IniDocument& state, std::u16string_view key, UnixSeconds at) {
    // The section is written anew: what is fresh, this greeting among it.
    std::vector<std::pair<std::u16string, UnixSeconds>> kept;
    for (std::u16string_view name : state.KeyNames(kGreetingsSection)) {
        const std::optional<UnixSeconds> stored = StoredTime(state, name);
        if (stored && Fresh(*stored, at) && !EqualsIgnoreCase(name, key)) kept.emplace_back(name, *stored);
    }
    const std::optional<UnixSeconds> before = StoredTime(state, key);
    // With at = 1000, a stored 1030 is within the slack and stays, while 1061 is disbelieved and
    // replaced by 1000.
    kept.emplace_back(key, before && Fresh(*before, at) ? std::max(*before, at) : at);
    state.EraseSection(kGreetingsSection);
    for (const auto& [name, seconds] : kept) state.Set(kGreetingsSection, name, Decimal(seconds));
}
