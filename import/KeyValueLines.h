#pragma once

// The "[section]" and "key=value" lines of the connection files viewers
// write, read line by line so that each line that is neither is reported.

#include <string>
#include <string_view>
#include <vector>

#include "import/ImportedSession.h"

struct KeyValueLine {
    std::u16string section;  // lower case, "" before the first header
    std::u16string key;      // lower case
    std::u16string value;    // trimmed, enclosing quotes removed
    int line = 0;
};

// Blank lines and comments (";" or "#") are passed over; any other line
// that is no header and has no "=" goes to `skipped` with its number.
std::vector<KeyValueLine> ReadKeyValueLines(std::u16string_view text, std::vector<SkippedEntry>& skipped);

// Whether a value of a yes/no setting means yes: "1", "true", "yes", "on".
bool IsTrueValue(std::u16string_view value);
// Whether it is one of the spellings of either: other values are reported.
bool IsBooleanValue(std::u16string_view value);
