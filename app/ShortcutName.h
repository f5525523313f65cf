#pragma once

// The file name of a session's desktop shortcut: the session's name, with
// what Windows does not allow in a file name made safe. Portable.

#include <string>
#include <string_view>

// "<name>.lnk" with each of < > : " / \ | ? * and each control character
// replaced by '_', trailing dots and blanks dropped, a device name (CON,
// NUL, COM1, ...) prefixed with '_', at most 120 characters before ".lnk";
// "Session.lnk" for a name with nothing left.
std::u16string ShortcutFileName(std::u16string_view sessionName);
