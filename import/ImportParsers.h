#pragma once

// One parser per format: each takes the decoded text of a file and gives
// the sessions it found and what it skipped, never throwing on bad input.

#include <string_view>

#include "import/ImportedSession.h"

ImportResult ParseVncFile(std::u16string_view text);
ImportResult ParseRemminaFile(std::u16string_view text);
ImportResult ParseSessionCsv(std::u16string_view text);
ImportResult ParsePlainList(std::u16string_view text);

// The format of a file, by its name's extension (".vnc", ".remmina",
// ".csv") and, for any other name, by its text: a Remmina section, a
// semicolon-separated header naming Hostname and Protocol, VNC keys; a plain
// list otherwise.
ImportFormat DetectImportFormat(std::u16string_view fileName, std::u16string_view text);

// Decodes the bytes of a file and parses them in its format.
ImportResult ParseImportFile(std::u16string_view fileName, std::string_view bytes);
