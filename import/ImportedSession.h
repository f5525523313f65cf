#pragma once

// What an import found in a file: the sessions it could read, each mapped to
// the program's settings with notes on what was taken and what was left, and
// the lines or rows that gave no session, with why. Portable value types.

#include <string>
#include <vector>

#include "storage/SessionSettings.h"

// The formats an import reads.
enum class ImportFormat {
    VncFile,     // a viewer's ".vnc" connection file, sectioned or flat
    Remmina,     // a Remmina ".remmina" connection file
    Csv,         // the semicolon-separated table session managers exchange
    PlainList,   // one "host[:port]" or "name<TAB>host[:port]" a line
};

struct ImportedSession {
    // The name and the fourteen keys, the store's defaults where the source
    // says nothing (encoder "video", the remote cursor drawn).
    SessionSettings settings;
    std::vector<std::u16string> understood;  // "host", "password", "view only" ...
    std::vector<std::u16string> skipped;     // "colour depth 16: the program has no such setting"
    int line = 0;                            // where the session starts in the file, from 1
};

// A line or row that gave no session.
struct SkippedEntry {
    int line = 0;  // from 1; 0 for the file as a whole
    std::u16string reason;
};

struct ImportResult {
    ImportFormat format = ImportFormat::PlainList;
    std::vector<ImportedSession> sessions;
    std::vector<SkippedEntry> skipped;
};

// A session record with the store's defaults for every key a source leaves
// out, named `name`.
SessionSettings ImportDefaults(std::u16string name);
