#pragma once

// The program as this user's handler of vnc:// links: the per-user class
// key HKCU\Software\Classes\vnc ("URL Protocol", shell\open\command with the
// program's quoted path and "%1"). Per user only: no administrator rights.

#include <string>

#include "common/ProgramPath.h"

// The command the key holds for `programPath`.
std::wstring VncLinkCommandFor(const std::wstring& programPath);

// Whether vnc:// links open with `programPath` now.
bool VncLinksOpenWith(const std::wstring& programPath);

// Makes `programPath` the user's handler of vnc:// links. Throws AppError
// when the registry refuses.
void RegisterVncLinks(const std::wstring& programPath);

// Takes the user's vnc key away, if it is the one this program wrote for
// `programPath` (another program's handler is left alone). Throws AppError
// when the registry refuses.
void UnregisterVncLinks(const std::wstring& programPath);
