#pragma once

// The file name of a session's desktop shortcut: the session's name, with
// what Windows does not allow in a file name made safe. Portable.

#include <string>
#include <string_view>

// "<name><extension>" with each of < > : " / \ | ? * and each control
// character replaced by '_', trailing dots and blanks dropped, a device name
// (CON, NUL, COM1, ...) prefixed with '_', at most 120 characters before the
// extension; "Session<extension>" for a name with nothing left. Never a
// path: no separator survives, and ".." becomes "Session".
std::u16string SafeFileName(std::u16string_view sessionName, std::u16string_view extension);

// SafeFileName with ".lnk".
std::u16string ShortcutFileName(std::u16string_view sessionName);
