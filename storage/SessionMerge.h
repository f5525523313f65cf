#pragma once

// Bringing one copy's edit of a session together with what another copy of
// the program saved meanwhile. Portable: plain values in, plain values out.

#include <string>
#include <string_view>
#include <vector>

#include "storage/SessionSettings.h"

// An edit of a stored session laid onto the session as the file holds it
// now. `started` is what the editor showed when it opened, `edited` what the
// user saved, `stored` the file's values at the save. Each key the user
// changed takes the user's value; every other key keeps the file's. A key
// both changed, to different values, is a conflict: `merged` holds the
// user's value there until the user decides (TakeStoredValues).
struct SessionMerge {
    SessionSettings merged;
    std::vector<std::u16string_view> conflicts;  // the keys, in the file's order
};
SessionMerge MergeSessionEdit(const SessionSettings& started, const SessionSettings& edited,
                              const SessionSettings& stored);

// The keys in which two records differ, in the file's order.
std::vector<std::u16string_view> ChangedKeys(const SessionSettings& a, const SessionSettings& b);

// `into` with the values of `keys` taken from `from`.
SessionSettings TakeStoredValues(SessionSettings into, const SessionSettings& from,
                                 const std::vector<std::u16string_view>& keys);

// What the editor calls a key's field ("password" is "Password"), for
// telling the user which fields another copy changed. Never a value.
std::u16string FieldLabel(std::u16string_view key);
