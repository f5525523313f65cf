// viewer_host.exe: stands in for the manager in the viewer's tests. It owns
// a host window (the manager's host panel) that records every WM_COPYDATA
// answer the viewer sends it, starts the viewer, and carries out commands
// read line by line from standard input, answering each with one line:
//
//   start ARGS...        start vncviewer.exe ARGS          -> started PID
//   find CLASS           wait (10 s) for its window         -> window HEX | none
//   aspect | screens     WM_COPYDATA dwData 0 / 1 with the host's handle
//                        -> aspect N | screens N (what arrived before the
//                           request returned) or "... none"
//   show V               WM_COPYDATA dwData 2 with V        -> ok
//   answers              every aspect answer so far         -> answers N...
//   wait-aspect N MS     pump messages until aspect N came  -> aspect N | timeout LAST
//   syscommand N         WM_SYSCOMMAND N (returns when the viewer has handled it) -> ok
//   title                the viewer window's title          -> title TEXT
//   embed W H            re-parent the viewer into the host window as the
//                        manager does (caption stripped), W x H  -> ok
//   focus                bring the viewer forward and give it the keyboard -> ok
//   unfocus              bring the host window forward with the keyboard -> ok
//   key VK               press and release a virtual key (SendInput) -> ok
//   chord VK...          press the keys in order, release in reverse -> ok
//   click X Y [B]        move to viewer client X,Y and click button B (1 left, 3 right) -> ok
//   wheel N              N wheel notches (positive: away from the user) -> ok
//   setclip TEXT         put TEXT on the Windows clipboard  -> ok
//   getclip              -> clip TEXT | clip none
//   toplevel CLASS       a window of that class in the viewer's process? -> yes | no
//   frame PATH           the frame the viewer shares under Wine (what a host
//                        shows of it), written to PATH as a binary PPM -> ok W H | none
//   certificate          wait (10 s) for the viewer's certificate dialog
//                        -> certificate TEXT (its windows' texts, " | " between) | none
//   answer ID            press the dialog's button ID (1001 connect this
//                        time, 1002 always trust, 2 cancel) -> ok | none
//   close                WM_CLOSE, then wait (10 s) for the process -> exited CODE | alive
//   alive                -> alive | exited CODE
//   viewersize           the viewer window's client size   -> size W H
//   resizeviewer W H     give the viewer's window W x H     -> ok
//   bells MS             pump messages for MS, then the bell reports so far -> bells N
//   quit
//
// Usage: viewer_host.exe PATH-TO-vncviewer.exe

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "common/WineFrameFormat.h"
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr UINT kMsgCommand = WM_APP + 10;

HWND g_host = nullptr;
HWND g_viewer = nullptr;
PROCESS_INFORMATION g_process{};
std::wstring g_viewerPath;
std::vector<std::int32_t> g_aspects;
bool g_screensArrived = false;
std::int32_t g_screens = 0;
int g_bells = 0;  // bell reports (dwData 3) from a window of the viewer's process

// Appends rather than uses "literal" + string, which GCC 12 warns about
// wrongly (a restrict warning from the insert at the front).
std::string Join(std::string head, const std::string& tail) {
    head += tail;
    return head;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

void Reply(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::FlushFileBuffers(::GetStdHandle(STD_OUTPUT_HANDLE));
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else if (c != '\r' && c != '\n') {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

void Pump(DWORD milliseconds) {
    const DWORD end = ::GetTickCount() + milliseconds;
    MSG message;
    do {
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == kMsgCommand) {  // commands wait their turn
                ::PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
                return;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    } while (static_cast<int>(end - ::GetTickCount()) > 0);
}

void SendCopyData(ULONG_PTR kind, std::int32_t value, WPARAM wParam) {
    COPYDATASTRUCT data{kind, sizeof value, &value};
    ::SendMessageW(g_viewer, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&data));
}

void KeyInput(WORD vk, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    if (vk == VK_DELETE || vk == VK_RMENU || vk == VK_RCONTROL || (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT) {
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    }
    ::SendInput(1, &input, sizeof input);
}

void MouseInput(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.mouseData = data;
    input.mi.dwFlags = flags;
    ::SendInput(1, &input, sizeof input);
}

void MoveTo(int clientX, int clientY) {
    POINT point{clientX, clientY};
    ::ClientToScreen(g_viewer, &point);
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (point.x * 65535 + width / 2) / (width - 1),
               (point.y * 65535 + height / 2) / (height - 1));
}

std::string ExitText() {
    DWORD code = STILL_ACTIVE;
    if (!g_process.hProcess || !::GetExitCodeProcess(g_process.hProcess, &code)) return "none";
    return code == STILL_ACTIVE ? "alive" : Join("exited ", std::to_string(code));
}

BOOL CALLBACK FindInProcess(HWND window, LPARAM parameter) {
    auto* wanted = reinterpret_cast<std::pair<std::wstring, bool>*>(parameter);
    wchar_t className[256] = {};
    ::GetClassNameW(window, className, 256);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid == g_process.dwProcessId && wanted->first == className) {
        wanted->second = true;
        return FALSE;
    }
    return TRUE;
}

// A top-level window of the viewer's process with this title (its
// certificate dialog, its password prompt).
HWND FindViewerTopLevel(const std::wstring& wantedTitle) {
    struct Wanted {
        const std::wstring& title;
        DWORD pid;
        HWND found;
    } wanted{wantedTitle, g_process.dwProcessId, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* wanted = reinterpret_cast<Wanted*>(parameter);
            DWORD pid = 0;
            ::GetWindowThreadProcessId(window, &pid);
            wchar_t title[128] = {};
            ::GetWindowTextW(window, title, 128);
            if (pid == wanted->pid && wanted->title == title) {
                wanted->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&wanted));
    return wanted.found;
}

HWND FindCertificateDialog() { return FindViewerTopLevel(L"vncviewer: server certificate"); }

void Run(const std::string& line) {
    const std::vector<std::string> words = Split(line);
    if (words.empty()) return Reply("error empty");
    const std::string& command = words[0];
    auto number = [&](std::size_t i, long fallback = 0) { return i < words.size() ? std::stol(words[i]) : fallback; };
    if (command == "start") {
        std::wstring commandLine = L"vncviewer.exe";
        commandLine += Wide(line.substr(line.find("start") + 5));
        while (!commandLine.empty() && (commandLine.back() == L'\r' || commandLine.back() == L'\n')) commandLine.pop_back();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (!::CreateProcessW(g_viewerPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &g_process)) {
            return Reply(Join("error start ", std::to_string(::GetLastError())));
        }
        ::CloseHandle(g_process.hThread);
        return Reply(Join("started ", std::to_string(g_process.dwProcessId)));
    }
    if (command == "find" && words.size() >= 2) {
        const std::wstring className = Wide(words[1]);
        for (int attempt = 0; attempt < 100; ++attempt) {
            g_viewer = ::FindWindowW(className.c_str(), nullptr);
            if (g_viewer) break;
            Pump(100);
        }
        char text[64];
        std::snprintf(text, sizeof text, "window %llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(g_viewer)));
        return Reply(g_viewer ? text : "none");
    }
    if (command == "aspect" || command == "screens") {
        const std::size_t before = g_aspects.size();
        g_screensArrived = false;
        SendCopyData(command == "aspect" ? 0 : 1, static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(g_host)),
                     reinterpret_cast<WPARAM>(g_host));
        if (command == "aspect") {
            return Reply(g_aspects.size() > before ? Join("aspect ", std::to_string(g_aspects.back())) : "aspect none");
        }
        return Reply(g_screensArrived ? Join("screens ", std::to_string(g_screens)) : "screens none");
    }
    if (command == "show") {
        SendCopyData(2, static_cast<std::int32_t>(number(1)), reinterpret_cast<WPARAM>(g_viewer));
        return Reply("ok");
    }
    if (command == "answers") {
        std::string text = "answers";
        for (std::int32_t value : g_aspects) text += Join(" ", std::to_string(value));
        return Reply(text);
    }
    if (command == "wait-aspect") {
        const std::int32_t wanted = static_cast<std::int32_t>(number(1));
        const DWORD end = ::GetTickCount() + static_cast<DWORD>(number(2, 10000));
        std::size_t seen = 0;
        while (static_cast<int>(end - ::GetTickCount()) > 0) {
            for (; seen < g_aspects.size(); ++seen) {
                if (g_aspects[seen] == wanted) return Reply(Join("aspect ", std::to_string(wanted)));
            }
            Pump(50);
        }
        return Reply(Join("timeout ", g_aspects.empty() ? std::string("none") : std::to_string(g_aspects.back())));
    }
    if (command == "syscommand") {
        ::SendMessageW(g_viewer, WM_SYSCOMMAND, static_cast<WPARAM>(number(1)), 0);
        return Reply("ok");
    }
    if (command == "title") {
        wchar_t title[1024] = {};
        ::GetWindowTextW(g_viewer, title, 1024);
        return Reply(Join("title ", Utf8(title)));
    }
    if (command == "embed") {
        const int width = static_cast<int>(number(1, 640));
        const int height = static_cast<int>(number(2, 480));
        ::SetWindowPos(g_host, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        ::ShowWindow(g_host, SW_SHOW);
        ::ShowWindow(g_viewer, SW_HIDE);
        ::SetParent(g_viewer, g_host);
        ::SetWindowPos(g_viewer, nullptr, 0, 0, 0, 0, SWP_NOSIZE);
        ::SetWindowLongW(g_viewer, GWL_STYLE, ::GetWindowLongW(g_viewer, GWL_STYLE) & ~WS_CAPTION);
        RECT client{};
        ::GetClientRect(g_host, &client);
        ::SetWindowPos(g_viewer, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(g_viewer, SW_SHOW);
        Pump(200);
        return Reply("ok");
    }
    if (command == "bells") {
        Pump(static_cast<DWORD>(number(1, 0)));
        return Reply(Join("bells ", std::to_string(g_bells)));
    }
    if (command == "viewersize") {
        RECT client{};
        ::GetClientRect(g_viewer, &client);
        return Reply(Join("size ", std::to_string(client.right) + " " + std::to_string(client.bottom)));
    }
    if (command == "resizeviewer") {
        ::SetWindowPos(g_viewer, nullptr, 0, 0, static_cast<int>(number(1, 640)), static_cast<int>(number(2, 480)),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump(200);
        return Reply("ok");
    }
    if (command == "focus") {
        HWND top = ::GetAncestor(g_viewer, GA_ROOT);
        ::SetForegroundWindow(top);
        const DWORD viewerThread = ::GetWindowThreadProcessId(g_viewer, nullptr);
        const DWORD ownThread = ::GetCurrentThreadId();
        ::AttachThreadInput(ownThread, viewerThread, TRUE);
        ::SetFocus(g_viewer);
        ::AttachThreadInput(ownThread, viewerThread, FALSE);
        Pump(200);
        return Reply("ok");
    }
    if (command == "unfocus") {
        // The user turns to another program: this one's window takes the
        // front and the keyboard.
        ::SetForegroundWindow(g_host);
        ::SetFocus(g_host);
        Pump(200);
        return Reply(::GetForegroundWindow() == g_host ? "ok" : "error foreground");
    }
    if (command == "key" || command == "chord") {
        std::vector<WORD> keys;
        for (std::size_t i = 1; i < words.size(); ++i) keys.push_back(static_cast<WORD>(std::stoul(words[i], nullptr, 0)));
        for (WORD vk : keys) KeyInput(vk, true);
        for (auto vk = keys.rbegin(); vk != keys.rend(); ++vk) KeyInput(*vk, false);
        Pump(200);
        return Reply("ok");
    }
    if (command == "click") {
        MoveTo(static_cast<int>(number(1)), static_cast<int>(number(2)));
        const bool right = number(3, 1) == 3;
        Pump(50);
        MouseInput(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
        MouseInput(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
        Pump(200);
        return Reply("ok");
    }
    if (command == "wheel") {
        MouseInput(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(number(1) * WHEEL_DELTA));
        Pump(200);
        return Reply("ok");
    }
    if (command == "setclip") {
        const std::wstring text = Wide(line.size() > 8 ? line.substr(8) : std::string());
        if (!::OpenClipboard(g_host)) return Reply("error clipboard");
        ::EmptyClipboard();
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        std::memcpy(::GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        ::GlobalUnlock(memory);
        ::SetClipboardData(CF_UNICODETEXT, memory);
        ::CloseClipboard();
        Pump(200);
        return Reply("ok");
    }
    if (command == "getclip") {
        std::string text = "clip none";
        if (::OpenClipboard(g_host)) {
            if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
                text = Join("clip ", Utf8(static_cast<const wchar_t*>(::GlobalLock(data))));
                ::GlobalUnlock(data);
            }
            ::CloseClipboard();
        }
        for (char& c : text) {
            if (c == '\r') c = '|';
            if (c == '\n') c = '/';
        }
        return Reply(text);
    }
    if (command == "frame" && words.size() >= 2) {
        RECT client{};
        ::GetClientRect(g_viewer, &client);
        HANDLE section = ::OpenFileMappingW(FILE_MAP_READ, FALSE, FrameSectionName(g_viewer, client.right, client.bottom).c_str());
        if (!section) return Reply("none");
        const void* view = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
        std::string reply = "none";
        const auto* header = static_cast<const FrameHeader*>(view);
        if (header && header->magic == kFrameMagic && header->width == client.right && header->height == client.bottom) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(view) + kFramePixelOffset);
            if (FILE* out = ::_wfopen(Wide(line.substr(line.find("frame") + 6)).c_str(), L"wb")) {
                std::fprintf(out, "P6\n%d %d\n255\n", header->width, header->height);
                for (long i = 0; i < static_cast<long>(header->width) * header->height; ++i) {
                    const unsigned char rgb[3] = {static_cast<unsigned char>(pixels[i] >> 16),
                                                  static_cast<unsigned char>(pixels[i] >> 8), static_cast<unsigned char>(pixels[i])};
                    std::fwrite(rgb, 1, 3, out);
                }
                std::fclose(out);
                reply = Join("ok ", std::to_string(header->width)) + Join(" ", std::to_string(header->height));
            }
        }
        if (view) ::UnmapViewOfFile(view);
        ::CloseHandle(section);
        return Reply(reply);
    }
    if (command == "toplevel" && words.size() >= 2) {
        std::pair<std::wstring, bool> wanted{Wide(words[1]), false};
        ::EnumWindows(&FindInProcess, reinterpret_cast<LPARAM>(&wanted));
        return Reply(wanted.second ? "yes" : "no");
    }
    if (command == "close") {
        ::SendMessageW(g_viewer, WM_CLOSE, 0, 0);
        if (g_process.hProcess) ::WaitForSingleObject(g_process.hProcess, 10000);
        return Reply(ExitText());
    }
    if (command == "certificate") {
        // The dialog may be found while it still makes its controls: the
        // texts count once it shows and they read the same twice running.
        HWND dialog = nullptr;
        std::wstring texts;
        std::wstring previous;
        for (int attempt = 0; attempt < 100; ++attempt) {
            previous = std::exchange(texts, std::wstring());
            dialog = FindCertificateDialog();
            if (dialog && ::IsWindowVisible(dialog)) {
                ::EnumChildWindows(
                    dialog,
                    [](HWND child, LPARAM parameter) -> BOOL {
                        wchar_t text[2048] = {};
                        ::GetWindowTextW(child, text, 2048);
                        auto* all = reinterpret_cast<std::wstring*>(parameter);
                        if (text[0]) *all += std::wstring(all->empty() ? L"" : L" | ") + text;
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&texts));
            }
            if (!texts.empty() && texts == previous) break;
            Pump(100);
        }
        if (!dialog) return Reply("none");
        for (wchar_t& c : texts) {
            if (c == L'\n' || c == L'\r') c = L' ';
        }
        return Reply(Join("certificate ", Utf8(texts)));
    }
    if (command == "answer") {
        HWND dialog = FindCertificateDialog();
        if (!dialog) return Reply("none");
        ::PostMessageW(dialog, WM_USER + 102 /* TDM_CLICK_BUTTON */, static_cast<WPARAM>(number(1)), 0);
        return Reply("ok");
    }
    if (command == "password") {
        // The viewer's password prompt, waited for up to 10 s: "password"
        // says whether it shows and whether its edit is masked, "password
        // cancel" presses Cancel, "password enter <text>" types and presses OK.
        HWND prompt = nullptr;
        for (int attempt = 0; attempt < 100; ++attempt) {
            prompt = FindViewerTopLevel(L"vncviewer: password");
            if (prompt && ::IsWindowVisible(prompt)) break;
            Pump(100);
        }
        if (!prompt || !::IsWindowVisible(prompt)) return Reply("none");
        HWND edit = ::FindWindowExW(prompt, nullptr, L"EDIT", nullptr);
        if (!edit) return Reply("error no edit");
        if (words.size() >= 2 && words[1] == "cancel") {
            ::PostMessageW(prompt, WM_COMMAND, IDCANCEL, 0);
            return Reply("ok");
        }
        if (words.size() >= 3 && words[1] == "enter") {
            ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(words[2]).c_str()));
            ::PostMessageW(prompt, WM_COMMAND, IDOK, 0);
            return Reply("ok");
        }
        const bool masked = (::GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD) != 0;
        RECT at{};
        ::GetWindowRect(prompt, &at);
        return Reply(Join(masked ? "shown masked " : "shown unmasked ",
                          Join(std::to_string(at.left), Join(" ", std::to_string(at.top)))));
    }
    if (command == "alive") return Reply(ExitText());
    if (command == "quit") {
        ::PostQuitMessage(0);
        return Reply("bye");
    }
    Reply(Join("error unknown ", command));
}

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data && data->cbData >= 4 && data->lpData) {
            std::int32_t value = 0;
            std::memcpy(&value, data->lpData, sizeof value);
            if (data->dwData == 0) g_aspects.push_back(value);
            if (data->dwData == 1) {
                g_screens = value;
                g_screensArrived = true;
            }
            DWORD sender = 0;
            ::GetWindowThreadProcessId(reinterpret_cast<HWND>(wParam), &sender);
            if (data->dwData == 3 && value == 1 && sender == g_process.dwProcessId) ++g_bells;
        }
        return 0;
    }
    if (message == kMsgCommand) {
        auto* line = reinterpret_cast<std::string*>(lParam);
        try {
            Run(*line);
        } catch (const std::exception& error) {
            Reply(std::string("error ") + error.what());
        }
        delete line;
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    g_viewerPath = argv[1];
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &HostProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = L"ZeltoTestHostPanel";
    ::RegisterClassExW(&windowClass);
    g_host = ::CreateWindowExW(0, windowClass.lpszClassName, L"test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 700, 0,
                               640, 480, nullptr, nullptr, windowClass.hInstance, nullptr);
    // Standard input is read on a thread of its own; the lines are carried
    // out on this one, which keeps the host window answering.
    std::thread([] {
        std::string line;
        char c;
        DWORD read = 0;
        while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &read, nullptr) && read == 1) {
            if (c == '\n') {
                ::PostMessageW(g_host, kMsgCommand, 0, reinterpret_cast<LPARAM>(new std::string(line)));
                line.clear();
            } else {
                line += c;
            }
        }
        ::PostMessageW(g_host, kMsgCommand, 0, reinterpret_cast<LPARAM>(new std::string("quit")));
    }).detach();
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    if (g_process.hProcess) ::CloseHandle(g_process.hProcess);
    return 0;
}
