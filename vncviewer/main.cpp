// vncviewer.exe: the project's own VNC viewer. See ViewerOptions.h for the
// command line and ViewerWindow.h for the window and the hosting contract.

#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "common/ErrorDisplay.h"
#include "common/WinString.h"
#include "vncviewer/ComRef.h"
#include "vncviewer/ViewerOptions.h"
#include "vncviewer/ViewerWindow.h"

namespace {

std::vector<std::u16string> CommandLineWords() {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::u16string> result;
    for (int i = 1; words && i < count; ++i) result.push_back(ToU16(words[i]));  // [0] is the program
    if (words) ::LocalFree(words);
    return result;
}

class WinsockSession {
public:
    WinsockSession() {
        WSADATA data{};
        ok_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession() {
        if (ok_) ::WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

private:
    bool ok_ = false;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    SetProgramTitle(L"vncviewer");  // the title of an error's message box
    ComApartment com(COINIT_APARTMENTTHREADED);
    WinsockSession winsock;
    viewer::ViewerWindow window(viewer::ParseViewerArguments(CommandLineWords()));
    if (!window.Create(showCommand)) return 1;
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // The viewer window reads keys itself (no TranslateMessage, which
        // would also consume dead keys); the settings window is a dialog.
        HWND settings = window.SettingsWindow();
        if (settings && ::IsDialogMessageW(settings, &message)) continue;
        if (message.hwnd != window.Window()) ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
