#pragma once

// A shortcut on the user's desktop that opens one session: a .lnk (written
// through IShellLinkW and IPersistFile) that runs the program with the
// session's name quoted. The calling thread has COM started.

#include <string>

// Writes the shortcut into `folder` (the user's desktop when empty) and
// returns its path; a shortcut of the same file name is replaced. Throws
// AppError when the name cannot be quoted (it holds a double quote) or the
// shortcut cannot be written.
std::wstring CreateSessionShortcut(const std::u16string& sessionName, const std::wstring& programPath,
                                   const std::wstring& folder = {});
