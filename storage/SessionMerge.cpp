/*
 * Merges and compares session records as lists of key and text pairs instead of field by field.
 * PlainValues turns a record into such a list, the functions compare or replace texts at equal
 * positions, and FromPlainValues builds a record again from the result. This relies on
 * EncodeSessionValues giving the same keys in the same order for every record.
 */
#include "storage/SessionMerge.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Compared and merged key by key in the form the file stores them in (the
// texts plain): every key a record has is covered, also one added later.
StoredValues PlainValues(const SessionSettings& settings) {
    // The callback returns its text unchanged, and the one in FromPlainValues does the same, so
    // the two must be changed together or texts would not survive the way there and back.
    return EncodeSessionValues(settings, [](std::u16string_view, std::u16string_view text) { return std::u16string(text); });
}

SessionSettings FromPlainValues(std::u16string_view name, const StoredValues& values) {
    return DecodeSessionValues(
        name,
        [&](std::u16string_view key) -> std::optional<std::u16string_view> {
            // A key absent from the list is reported as nullopt, leaving the outcome to
            // DecodeSessionValues. The view returned otherwise points into values, which outlives
            // the call.
            const auto found = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == key; });
            if (found == values.end()) return std::nullopt;
            return std::u16string_view(found->second);
        },
        [](std::u16string_view, std::u16string_view stored) { return std::u16string(stored); });
}

}  // namespace

// Three-way merge with started as the common base. If host was "a", was edited to "b" and is now
// stored as "c", the result is "b" and host is listed as a conflict. With "a" still stored, "b" is
// taken without conflict; with host left at "a" in the edit, the stored "c" stays.
SessionMerge MergeSessionEdit(const SessionSettings& started, const SessionSettings& edited,
                              const SessionSettings& stored) {
    const StoredValues base = PlainValues(started);
    const StoredValues mine = PlainValues(edited);
    StoredValues merged = PlainValues(stored);
    SessionMerge result;
    // The three lists hold the same keys in the same order.
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const std::u16string& was = base[i].second;
        const std::u16string& typed = mine[i].second;
        std::u16string& now = merged[i].second;
        if (typed == was || typed == now) continue;  // not changed here, or changed alike
        // Has to be tested before the assignment below, because now refers to the merged entry
        // itself and would lose the stored text.
        if (now != was) result.conflicts.push_back(merged[i].first);
        now = typed;
    }
    // The result carries the stored record's name, even if edited has another.
    result.merged = FromPlainValues(stored.name, merged);
    return result;
}

std::vector<std::u16string_view> ChangedKeys(const SessionSettings& a, const SessionSettings& b) {
    const StoredValues left = PlainValues(a);
    const StoredValues right = PlainValues(b);
    std::vector<std::u16string_view> keys;
    // One index serves both lists, so the keys come out in the order of the encoded values.
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i].second != right[i].second) keys.push_back(left[i].first);
    }
    return keys;
}

// Only the texts of the listed keys come from the other record; the name and the remaining values
// stay those of into. A listed key that no value has is ignored.
SessionSettings TakeStoredValues(SessionSettings into, const SessionSettings& from,
                                 const std::vector<std::u16string_view>& keys) {
    StoredValues values = PlainValues(into);
    const StoredValues source = PlainValues(from);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::find(keys.begin(), keys.end(), values[i].first) != keys.end()) values[i].second = source[i].second;
    }
    return FromPlainValues(into.name, values);
}

std::u16string FieldLabel(std::u16string_view key) {
    static constexpr std::pair<std::u16string_view, std::u16string_view> kLabels[] = {
        {u"host", u"Host"},
        {u"repeater", u"Repeater"},
        {u"idNumber", u"ID"},
        {u"useRepeater", u"Direct or repeater"},
        {u"encryptionPlugin", u"Encryption plugin"},
        {u"useEncryption", u"Use encryption"},
        {u"user", u"User"},
        {u"password", u"Password"},
        {u"encoder", u"Encoder"},
        {u"viewOnly", u"View only"},
        {u"cursorType", u"Cursor"},
        {u"disableClipboard", u"Disable Clipboard"},
        {u"alternativeKeybaord", u"Alternative keyboard handling"},
        {u"notification", u"Notification shown on server"},
        {u"checkVncPort", u"Check the VNC port"},
    };
    for (const auto& [stored, label] : kLabels) {
        // The match is exact, including case: "idNumber" gives "ID", while "idnumber" would come
        // back as it is.
        if (stored == key) return std::u16string(label);
    }
    return std::u16string(key);  // a key added since is named as stored
}
