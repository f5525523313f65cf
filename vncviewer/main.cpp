// vncviewer.exe: the project's own VNC viewer. See ViewerOptions.h for the
// command line and ViewerWindow.h for the window and the hosting contract.

#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/ErrorDisplay.h"
#include "common/UniqueHandle.h"
#include "common/Utf.h"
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

// The password the manager wrote into the inherited pipe `handle` (UTF-8,
// up to the pipe's end), read once; the handle is closed. Nothing when the
// handle is no pipe or the read fails: the viewer then asks, as it does
// when it is given no password.
std::optional<std::u16string> ReadPasswordPipe(std::uint32_t value) {
    const UniqueHandle pipe(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value)));
    if (::GetFileType(pipe.Get()) != FILE_TYPE_PIPE) return std::nullopt;
    constexpr std::size_t kLongest = 4096;
    std::string bytes(kLongest, '\0');
    std::size_t length = 0;
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(pipe.Get(), bytes.data() + length, static_cast<DWORD>(bytes.size() - length), &read, nullptr)) {
            if (::GetLastError() != ERROR_BROKEN_PIPE) return std::nullopt;  // the writer closed its end: all read
            break;
        }
        if (read == 0) break;
        length += read;
        if (length == bytes.size()) return std::nullopt;  // no password is that long
    }
    bytes.resize(length);
    std::u16string password = Utf8ToUtf16(bytes);
    ::SecureZeroMemory(bytes.data(), bytes.size());
    return password;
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
    viewer::ViewerOptions options = viewer::ParseViewerArguments(CommandLineWords());
    if (options.passwordPipe) options.password = ReadPasswordPipe(*options.passwordPipe);
    viewer::ViewerWindow window(std::move(options));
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
