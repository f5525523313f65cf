#pragma once

// The local clipboard's text and the server's cut text, both ways, with no
// echo: the text that last went one way is not sent back the other.

#include <windows.h>

#include <optional>
#include <string>

namespace viewer {

class ClipboardSync {
public:
    // Puts the server's text on the local clipboard, owned by `window`.
    void FromServer(HWND window, const std::u16string& text);
    // After the local clipboard changed: its text, if it is new and not our
    // own copy of the server's; nothing otherwise.
    std::optional<std::u16string> ToServer(HWND window);

private:
    std::u16string last_;  // the text last sent or received
};

}  // namespace viewer
