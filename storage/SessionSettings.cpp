/*
 * Turns a session record into key/value pairs for its section and back, with both directions
 * driven by one table. Each row ties a key to a kind and, for texts and flags, to the member that
 * holds the value, so a key added there is both written and read. Encryption and password
 * protection stay with the caller's callbacks, which see texts only. The session's name is not in
 * the table: decoding takes it as an argument.
 */
#include "storage/SessionSettings.h"

#include "storage/ValueEncoding.h"

namespace {

enum class Kind { Text, Flag, Integer };

// The kind decides which pointer is followed: a Text row needs `text`, a Flag row needs `flag`,
// and the other stays null.
struct KeyInfo {
    std::u16string_view key;
    Kind kind;
    std::u16string SessionSettings::*text;
    bool SessionSettings::*flag;
    bool missingFlag = false;  // a flag's value when its key is missing
};

// In the order in which a session's keys are written.
const KeyInfo kKeys[] = {
    {u"host", Kind::Text, &SessionSettings::host, nullptr},
    {u"repeater", Kind::Text, &SessionSettings::repeater, nullptr},
    {u"idNumber", Kind::Text, &SessionSettings::idNumber, nullptr},
    {u"encryptionPlugin", Kind::Text, &SessionSettings::encryptionPlugin, nullptr},
    {u"useEncryption", Kind::Flag, nullptr, &SessionSettings::useEncryption},
    {u"user", Kind::Text, &SessionSettings::user, nullptr},
    {u"password", Kind::Text, &SessionSettings::password, nullptr},
    {u"encoder", Kind::Text, &SessionSettings::encoder, nullptr},
    {u"viewOnly", Kind::Flag, nullptr, &SessionSettings::viewOnly},
    {u"cursorType", Kind::Integer, nullptr, nullptr},
    {u"disableClipboard", Kind::Flag, nullptr, &SessionSettings::disableClipboard},
    {u"alternativeKeybaord", Kind::Flag, nullptr, &SessionSettings::alternativeKeybaord},
    {u"notification", Kind::Text, &SessionSettings::notification, nullptr},
    {u"useRepeater", Kind::Flag, nullptr, &SessionSettings::useRepeater},
    {u"checkVncPort", Kind::Flag, nullptr, &SessionSettings::checkVncPort, true},
};

}  // namespace

StoredValues EncodeSessionValues(const SessionSettings& settings, const TextEncoder& encodeText) {
    StoredValues values;
    values.reserve(std::size(kKeys));
    for (const KeyInfo& info : kKeys) {
        switch (info.kind) {
            case Kind::Text:
                // The key goes along so that the callback can treat the password differently from
                // other texts.
                values.emplace_back(info.key, encodeText(info.key, settings.*info.text));
                break;
            case Kind::Flag:
                values.emplace_back(info.key, FormatStoredFlag(settings.*info.flag));
                break;
            case Kind::Integer:
                // Integer rows carry no member pointer; this case and its counterpart in decoding
                // name cursorType directly, so a second integer key would need its own handling.
                values.emplace_back(info.key, FormatStoredInteger(settings.cursorType));
                break;
        }
    }
    return values;
}

SessionSettings DecodeSessionValues(std::u16string_view name, const ValueLookup& lookup, const TextDecoder& decodeText) {
    SessionSettings settings;
    settings.name = name;
    for (const KeyInfo& info : kKeys) {
        const std::optional<std::u16string_view> stored = lookup(info.key);
        switch (info.kind) {
            case Kind::Text:
                if (stored) {
                    // An encoder key that is present but empty is decoded like any text; only an
                    // absent one becomes "video".
                    settings.*info.text = decodeText(info.key, *stored);
                } else if (info.text == &SessionSettings::encoder) {
                    settings.encoder = kDefaultEncoder;
                }
                break;
            case Kind::Flag:
                // Without its key, checkVncPort reads as true and every other flag as false.
                settings.*info.flag = stored ? ParseStoredFlag(*stored, info.missingFlag) : info.missingFlag;
                break;
            case Kind::Integer:
                // A missing or unparsable value gives 2, not the 0 of a new record.
                settings.cursorType =
                    stored ? ParseStoredInteger(*stored).value_or(kDefaultCursorType) : kDefaultCursorType;
                break;
        }
    }
    return settings;
}
