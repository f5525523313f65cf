#pragma once

// Writing sessions in the forms the import reads back: a ".vnc" connection
// file for one session, the semicolon-separated session table for many.
// Each gives the file's bytes: UTF-8 with its byte-order mark, CR LF line
// ends. A password is written only when asked for. Portable.

#include <string>
#include <vector>

#include "storage/SessionSettings.h"

// The sectioned ".vnc" form: "[connection]" with host, port, user name and
// the password obfuscated as such files keep it (only its first eight bytes
// count there), "[options]" with the name, view-only, clipboard and the
// encoding when the form has a word for it.
std::string VncFileBytes(const SessionSettings& session, bool includePassword);

struct SessionTable {
    std::string bytes;
    // Sessions that go through a repeater: the table has no column for a
    // repeater or an ID, and a row with the repeater as its host would make
    // a session that reaches the repeater without its ID.
    std::vector<std::u16string> leftOut;
};

// The header row "Name;Hostname;Port;Protocol;Username;Password;Description"
// and a row per direct session, in order. A field that a spreadsheet would
// run as a formula gets its text mark (SpreadsheetTextCell); fields holding
// ';', '"' or a line break are quoted, inner quotes doubled. Without
// passwords the Password column stays empty.
SessionTable SessionTableBytes(const std::vector<SessionSettings>& sessions, bool includePasswords);
