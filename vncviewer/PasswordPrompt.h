#pragma once

// Asks for the password a server wants when the viewer was given none. A
// small top-level window of the calling thread (the connection's), owned by
// no window: an embedded viewer's window belongs to the host, and an owner
// there would tie the prompt to the host's thread. It lies over the
// viewer's window and follows it, so in a host's tab it shows where the
// session's picture is. The password is masked; Enter takes it, Escape or closing cancels.

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>

namespace viewer {

// The prompt's title, which tests look for.
inline constexpr wchar_t kPasswordPromptTitle[] = L"vncviewer: password";

// The password typed, or nothing when the user cancelled or `stop` was set.
std::optional<std::u16string> AskForPassword(HWND viewerWindow, const std::wstring& server,
                                             const std::atomic<bool>& stop);

}  // namespace viewer
