#pragma once

// A shortcut on the user's desktop that opens one session: a .lnk (written
// through IShellLinkW and IPersistFile) that runs the program with the
// session's name quoted. The calling thread has COM started.

#include <guiddef.h>

#include <string>

// The shell's link object and the desktop folder, named here rather than
// taken from libuuid (whose IID_IAccessible clashes with oleacc's).
inline constexpr CLSID kShellLinkClass{0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kDesktopFolder{0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};

// Writes the shortcut into `folder` (the user's desktop when empty) and
// returns its path; a shortcut of the same file name is replaced. Throws
// AppError when the name cannot be quoted (it holds a double quote) or the
// shortcut cannot be written.
std::wstring CreateSessionShortcut(const std::u16string& sessionName, const std::wstring& programPath,
                                   const std::wstring& folder = {});
