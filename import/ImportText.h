#pragma once

// The text of a file to import: its bytes decoded and cut into lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-16 (either byte order) and UTF-8 with their byte-order mark, UTF-8
// without one when the bytes are well-formed UTF-8, and otherwise Windows
// code page 1252 (Latin-1 with the printable characters of 0x80 to 0x9F),
// which is what files written on Western Windows systems hold. Portable: the
// system's own ANSI code page plays no part, so a file reads the same
// wherever it is imported. Never fails.
std::u16string DecodeImportBytes(const std::uint8_t* data, std::size_t size);
std::u16string DecodeImportBytes(std::string_view bytes);

// The lines of a text, without their CR LF, LF or CR ends; a last line
// without an end counts, an empty text has none.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);

// The text without blanks and tabs around it.
std::u16string_view TrimBlanks(std::u16string_view text);

// ASCII letters folded to lower case: keys of the formats are ASCII.
std::u16string AsciiLower(std::u16string_view text);

// A session table is opened in spreadsheets, which run a cell that starts
// with '=', '+', '-' or '@' (or a tab or CR) as a formula. Such a cell is
// written with an apostrophe in front, the spreadsheets' mark of a text;
// so is a cell that starts with an apostrophe, so that it reads back as it
// was. Reading takes one leading apostrophe off where it marks such a text.
std::u16string SpreadsheetTextCell(std::u16string_view text);
std::u16string_view CellFromSpreadsheetText(std::u16string_view cell);
