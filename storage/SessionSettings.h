#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The stored settings of one session. Fields carry the names of their ini
// keys; a new record has every text empty, every flag false but
// checkVncPort and cursorType 0.
struct SessionSettings {
    std::u16string name;
    std::u16string host;              // "Host[:port]"
    std::u16string repeater;          // "Repeater[:port]"
    std::u16string idNumber;
    bool useRepeater = false;
    std::u16string encryptionPlugin;
    bool useEncryption = false;
    std::u16string user;
    std::u16string password;
    std::u16string encoder;
    bool viewOnly = false;
    std::int32_t cursorType = 0;      // 1 local, 2 remote, 3 none, 0 none chosen
    bool disableClipboard = false;
    bool alternativeKeybaord = false; // the key is spelled so in every file
    std::u16string notification;
    // Whether the alive check may connect to the VNC port (some servers
    // count each such check as a failed login). Missing from files older
    // than the key: on.
    bool checkVncPort = true;

    bool operator==(const SessionSettings&) const = default;
};

// Defaults for keys missing from a section.
inline constexpr std::u16string_view kDefaultEncoder = u"video";
inline constexpr std::int32_t kDefaultCursorType = 2;

// What a card shows, probes and is found by: the host, the repeater when
// the session goes through one, every flag and the cursor type.
inline constexpr std::u16string_view kCardKeys[] = {u"host",          u"repeater",         u"useEncryption",
                                                    u"viewOnly",      u"cursorType",       u"disableClipboard",
                                                    u"alternativeKeybaord", u"useRepeater",      u"checkVncPort"};

// The keys of a session section, as (key, value) in the order they
// are written. encodeText turns each text into its stored form (encrypted,
// or protected for the password); flags and cursorType are always plain.
using StoredValues = std::vector<std::pair<std::u16string_view, std::u16string>>;
using TextEncoder = std::function<std::u16string(std::u16string_view key, std::u16string_view text)>;
StoredValues EncodeSessionValues(const SessionSettings& settings, const TextEncoder& encodeText);

// Reads a record back: lookup gives a key's stored value or nothing when the
// key is missing; decodeText is applied to the texts that are present, and
// missing keys take the defaults.
using ValueLookup = std::function<std::optional<std::u16string_view>(std::u16string_view key)>;
using TextDecoder = std::function<std::u16string(std::u16string_view key, std::u16string_view stored)>;
SessionSettings DecodeSessionValues(std::u16string_view name, const ValueLookup& lookup, const TextDecoder& decodeText);
