// The contract viewer: a stand-in for the external "vncviewer.exe", built
// for the Windows tests only and placed beside the test programs (never
// beside ZeltoVNCManager.exe). It connects to nothing. It reads the viewer's
// command line, shows a top-level window of the class named by "-classname",
// painted in one colour, answers the host's WM_COPYDATA requests (aspect
// ratio: dwData 0, screen count: dwData 1, screen choice: dwData 2) and
// writes down everything it receives, so that a test can check what the
// manager sent.
//
// What it does and what it logs is set through the environment variables
// ZELTO_CONTRACT_LOG and ZELTO_CONTRACT_BEHAVIOUR; ContractBehaviour.h gives
// their syntax and the log's format. Example:
//
//   ZELTO_CONTRACT_LOG=C:\temp\viewer.log
//   ZELTO_CONTRACT_BEHAVIOUR=delay=500;aspect=133;screens=3;resize=800x600@1000
//
// Without a log variable it behaves the same and writes nothing.

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/WineFrameFormat.h"
#include "tests/contract_viewer/ContractBehaviour.h"
#include "vncviewer/WineFrame.h"

namespace {

std::string Utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// A text argument of a log line: runs to the end of the line, so line breaks
// and the escape character itself are escaped.
std::string Escaped(std::wstring_view text) {
    std::string out;
    for (char c : Utf8(text)) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Hex(std::uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string HandleText(HWND window) { return Hex(reinterpret_cast<std::uintptr_t>(window)); }

std::wstring EnvironmentVariable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// Appends whole lines, each with one write under a lock of the file, so
// that lines of several viewers sharing a file neither interleave nor
// overwrite each other (an append handle alone does not make "find the end,
// write there" one step on every system), and a reader sees every line at once.
class EventLog {
public:
    explicit EventLog(const std::wstring& path) {
        if (path.empty()) return;
        file_ = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~EventLog() {
        if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void Write(std::string_view event, std::string_view arguments = {}) const {
        if (file_ == INVALID_HANDLE_VALUE) return;
        std::string line = std::to_string(::GetCurrentProcessId()) + ' ' + std::string(event);
        if (!arguments.empty()) (line += ' ') += arguments;
        line += '\n';
        // The lock covers one byte far beyond any end the log reaches, so
        // that readers are never kept out.
        OVERLAPPED region{};
        region.Offset = 0xFFFFFFFF;
        region.OffsetHigh = 0x7FFFFFFF;
        if (!::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region)) return;
        DWORD written = 0;
        if (::SetFilePointerEx(file_, LARGE_INTEGER{}, nullptr, FILE_END)) {
            ::WriteFile(file_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        }
        ::UnlockFileEx(file_, 0, 1, 0, &region);
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
};

class SolidBrush {
public:
    explicit SolidBrush(std::uint32_t rrggbb)
        : brush_(::CreateSolidBrush(RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF))) {}
    ~SolidBrush() { ::DeleteObject(brush_); }
    SolidBrush(const SolidBrush&) = delete;
    SolidBrush& operator=(const SolidBrush&) = delete;
    HBRUSH Get() const { return brush_; }

private:
    HBRUSH brush_;
};

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

struct CommandLine {
    std::vector<std::wstring> argv;
    std::wstring className = kContractDefaultClass;
    std::wstring server;
};

// Reads the viewer's options: one value for -proxy, -password, -user,
// -encoding, -dsmplugin, -classname and -InfoMsg (the next word, whatever
// it is), none for the switches; bare words are the server (the repeater ID
// after -proxy). Unknown options are ignored.
CommandLine ReadCommandLine(const EventLog& log) {
    CommandLine line;
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words) {
        line.argv.assign(words, words + count);
        ::LocalFree(words);
    }
    log.Write("cmdline", Escaped(::GetCommandLineW()));
    log.Write("argc", std::to_string(line.argv.size()));
    for (std::size_t i = 0; i < line.argv.size(); ++i) log.Write("argv", std::to_string(i) + ' ' + Escaped(line.argv[i]));

    static const std::wstring_view valueOptions[] = {L"proxy",     L"password",  L"user",   L"encoding",
                                                     L"dsmplugin", L"classname", L"infomsg"};
    static const std::wstring_view switches[] = {L"nostatus",      L"directx",        L"noborder",
                                                 L"notoolbar",     L"viewonly",       L"nocursorshape",
                                                 L"noremotecursor", L"disableclipboard", L"japkeyboard"};
    bool serverSeen = false;
    for (std::size_t i = 1; i < line.argv.size(); ++i) {
        const std::wstring& word = line.argv[i];
        if (word.empty() || word[0] != L'-') {
            log.Write("option", (serverSeen ? "extra " : "server ") + Escaped(word));
            if (!serverSeen) line.server = word;
            serverSeen = true;
            continue;
        }
        const std::wstring name = Lower(word.substr(1));
        if (std::find(std::begin(valueOptions), std::end(valueOptions), name) != std::end(valueOptions)) {
            const std::wstring value = i + 1 < line.argv.size() ? line.argv[++i] : std::wstring();
            log.Write("option", Utf8(name) + ' ' + Escaped(value));
            if (name == L"classname") line.className = value;
        } else if (std::find(std::begin(switches), std::end(switches), name) != std::end(switches)) {
            log.Write("option", Utf8(name));
        } else {
            log.Write("option", "unknown " + Escaped(word));
        }
    }
    return line;
}

enum TimerId : UINT_PTR { kAspectLaterTimer = 1, kResizeTimer, kHangTimer, kExitTimer, kWatchTimer, kFrameTimer };

// How often the parent and the style are compared with the last logged ones,
// besides the messages that announce a change.
constexpr UINT kWatchIntervalMs = 50;

struct Viewer {
    const EventLog& log;
    ContractBehaviour behaviour;
    SolidBrush brush{behaviour.color};
    int frameStep = 0;              // frames=: the updates so far
    viewer::WineFrame sharedFrame;  // frames= under Wine
    HWND window = nullptr;
    HWND lastHost = nullptr;  // the host window of the last request
    HWND loggedParent = nullptr;
    LONG_PTR loggedStyle = 0;
    bool ready = false;  // the window exists and its first state is logged
    bool asked = false;  // a host has sent a request

    Viewer(const EventLog& eventLog, ContractBehaviour settings) : log(eventLog), behaviour(std::move(settings)) {}

    HWND Parent() const {
        HWND parent = ::GetAncestor(window, GA_PARENT);
        return parent == ::GetDesktopWindow() ? nullptr : parent;
    }

    void NoteWindowState(bool first = false) {
        if (!ready && !first) return;
        const HWND parent = Parent();
        if (first || parent != loggedParent) {
            loggedParent = parent;
            log.Write("parent", HandleText(parent));
        }
        const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
        if (first || style != loggedStyle) {
            loggedStyle = style;
            log.Write("style", Hex(static_cast<std::uintptr_t>(style) & 0xFFFFFFFFu));
        }
    }

    // The host named by a request: the payload's handle (32 significant
    // bits, sign-extended as Windows does), else wParam.
    static HWND HostOf(std::int32_t payload, WPARAM wParam) {
        const HWND fromPayload = reinterpret_cast<HWND>(static_cast<LONG_PTR>(payload));
        if (::IsWindow(fromPayload)) return fromPayload;
        const HWND fromWParam = reinterpret_cast<HWND>(wParam);
        return ::IsWindow(fromWParam) ? fromWParam : nullptr;
    }

    void Report(HWND host, ULONG_PTR kind, std::int32_t value, std::string_view event) {
        COPYDATASTRUCT data{kind, sizeof value, &value};
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(host, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&data),
                              SMTO_NORMAL | SMTO_ABORTIFHUNG, 5000, &result);
        log.Write(event, HandleText(host) + ' ' + std::to_string(value));
    }

    LRESULT OnCopyData(WPARAM wParam, const COPYDATASTRUCT* data) {
        if (!data) {
            log.Write("copydata_bad", "- 0");
            return FALSE;
        }
        if (data->cbData < sizeof(std::int32_t) || !data->lpData) {
            log.Write("copydata_bad", std::to_string(data->dwData) + ' ' + std::to_string(data->cbData));
            return FALSE;
        }
        std::int32_t value = 0;
        std::memcpy(&value, data->lpData, sizeof value);
        log.Write("copydata", std::to_string(data->dwData) + ' ' + std::to_string(value) + ' ' +
                                  Hex(static_cast<std::uintptr_t>(wParam)));
        if (data->dwData == 2) {
            log.Write("screen", std::to_string(value));
            return TRUE;
        }
        if (data->dwData != 0 && data->dwData != 1) return FALSE;
        const HWND host = HostOf(value, wParam);
        if (!host) {
            log.Write("host_missing", std::to_string(data->dwData));
            return FALSE;
        }
        lastHost = host;
        if (!asked) {
            asked = true;
            StartTimers(true);
        }
        if (data->dwData == 0) {
            Report(host, 0, behaviour.aspect, "aspect_sent");
        } else {
            Report(host, 1, behaviour.screens, "screens_sent");
        }
        return TRUE;
    }

    void OnTimer(UINT_PTR id) {
        if (id == kWatchTimer) {
            NoteWindowState();
            return;
        }
        if (id == kFrameTimer) {
            ++frameStep;
            ::InvalidateRect(window, nullptr, FALSE);
            return;
        }
        ::KillTimer(window, id);
        switch (id) {
            case kAspectLaterTimer:
                behaviour.aspect = behaviour.aspectLater->value;
                log.Write("aspect_changed", std::to_string(behaviour.aspect));
                if (lastHost && ::IsWindow(lastHost)) Report(lastHost, 0, behaviour.aspect, "aspect_sent");
                break;
            case kResizeTimer:
                ::SetWindowPos(window, nullptr, 0, 0, behaviour.resize->width, behaviour.resize->height,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                log.Write("resize", std::to_string(behaviour.resize->width) + ' ' + std::to_string(behaviour.resize->height));
                break;
            case kHangTimer:
                log.Write("hang", std::to_string(behaviour.hang->value));
                ::Sleep(static_cast<DWORD>(behaviour.hang->value));
                log.Write("hang_end");
                break;
            case kExitTimer:
                ::DestroyWindow(window);
                break;
        }
    }

    // Starts the timers of the moments anchored at the window's creation
    // (`afterFirstRequest` false) or at the first host request (true).
    void StartTimers(bool afterFirstRequest) {
        const auto start = [this, afterFirstRequest](UINT_PTR id, const ContractBehaviour::Moment& at) {
            if (at.afterFirstRequest == afterFirstRequest) {
                ::SetTimer(window, id, static_cast<UINT>(std::max(at.ms, USER_TIMER_MINIMUM)), nullptr);
            }
        };
        if (behaviour.aspectLater) start(kAspectLaterTimer, behaviour.aspectLater->at);
        if (behaviour.resize) start(kResizeTimer, behaviour.resize->at);
        if (behaviour.hang) start(kHangTimer, behaviour.hang->at);
        if (behaviour.exitAt) start(kExitTimer, *behaviour.exitAt);
        if (!afterFirstRequest) ::SetTimer(window, kWatchTimer, kWatchIntervalMs, nullptr);
        if (!afterFirstRequest && behaviour.framesPerSecond > 0) {
            ::SetTimer(window, kFrameTimer, static_cast<UINT>(1000 / behaviour.framesPerSecond), nullptr);
        }
    }

    // The picture of `frames=`: the colour, and a lighter band a tenth of
    // the width that moves on by a tenth at every update.
    void PaintFrame(HDC dc, const RECT& client) {
        ::FillRect(dc, &client, brush.Get());
        const int band = std::max(1, static_cast<int>(client.right) / 10);
        const int left = (frameStep % 10) * band;
        const RECT lit{left, 0, left + band, client.bottom};
        ::FillRect(dc, &lit, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_COPYDATA:
                return OnCopyData(wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            case WM_SYSCOMMAND:
                log.Write("syscommand", std::to_string(wParam));
                switch (wParam) {
                    case 110:    // Ctrl-Alt-Del
                    case 1007:   // settings
                    case 50100:  // file transfer
                    case 50110:  // snapshot
                    case 50112:  // chat
                        return 0;
                }
                break;
            // What a real viewer would send to its server.
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                log.Write("key", std::to_string(wParam));
                break;
            case WM_CHAR:
                log.Write("char", std::to_string(wParam));
                break;
            case WM_LBUTTONDOWN:
                log.Write("mouse", "left");
                break;
            case WM_RBUTTONDOWN:
                log.Write("mouse", "right");
                break;
            case WM_MOUSEWHEEL:
                log.Write("mouse", "wheel");
                break;
            case WM_SETFOCUS:
                log.Write("setfocus");
                return 0;
            case WM_KILLFOCUS:
                log.Write("killfocus");
                return 0;
            case WM_SIZE:
                log.Write("size", std::to_string(LOWORD(lParam)) + ' ' + std::to_string(HIWORD(lParam)));
                NoteWindowState();
                return 0;
            case WM_WINDOWPOSCHANGED:
            case WM_STYLECHANGED:
            case WM_SHOWWINDOW:
                NoteWindowState();
                break;
            case WM_TIMER:
                OnTimer(wParam);
                return 0;
            case WM_ERASEBKGND:
                return 1;
            case WM_PAINT: {
                PAINTSTRUCT paint;
                const HDC dc = ::BeginPaint(window, &paint);
                if (behaviour.framesPerSecond > 0) {
                    RECT client{};
                    ::GetClientRect(window, &client);
                    const HDC canvas = RunningUnderWine() ? sharedFrame.Canvas(window, client.right, client.bottom) : nullptr;
                    PaintFrame(canvas ? canvas : dc, client);
                    if (canvas) {
                        ::BitBlt(dc, 0, 0, client.right, client.bottom, canvas, 0, 0, SRCCOPY);
                        sharedFrame.Publish(window, client);
                    }
                } else {
                    ::FillRect(dc, &paint.rcPaint, brush.Get());
                }
                ::EndPaint(window, &paint);
                return 0;
            }
            case WM_CLOSE:
                log.Write("close");
                if (behaviour.hangOnCloseMs > 0) ::Sleep(static_cast<DWORD>(behaviour.hangOnCloseMs));
                ::DestroyWindow(window);
                return 0;
            case WM_DESTROY:
                ready = false;
                ::PostQuitMessage(0);
                return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
};

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* viewer = static_cast<Viewer*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        viewer->window = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(viewer));
    }
    auto* viewer = reinterpret_cast<Viewer*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!viewer) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return viewer->OnMessage(message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const EventLog log(EnvironmentVariable(kContractLogVariable));
    const std::wstring behaviourText = EnvironmentVariable(kContractBehaviourVariable);
    std::vector<std::string> rejected;
    Viewer viewer(log, ParseContractBehaviour(Utf8(behaviourText), &rejected));

    log.Write("start");
    log.Write("behaviour", Escaped(behaviourText));
    for (const std::string& item : rejected) log.Write("behaviour_rejected", item);
    const CommandLine line = ReadCommandLine(log);

    int delayMs = viewer.behaviour.delayMs;
    if (const auto& slow = viewer.behaviour.serverDelay; slow && Utf8(line.server) == slow->server) delayMs = slow->ms;
    if (delayMs > 0) ::Sleep(static_cast<DWORD>(delayMs));

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = line.className.c_str();
    ::RegisterClassExW(&windowClass);
    log.Write("class", Escaped(line.className));

    const std::wstring title = L"Contract viewer " + line.server;
    const HWND window = ::CreateWindowExW(0, line.className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                          CW_USEDEFAULT, CW_USEDEFAULT, 640, 400, nullptr, nullptr, instance, &viewer);
    if (!window) {
        log.Write("window_failed", std::to_string(::GetLastError()));
        log.Write("exit");
        return 1;
    }
    log.Write("window", HandleText(window));
    viewer.NoteWindowState(true);
    viewer.ready = true;
    viewer.StartTimers(false);
    ::UpdateWindow(window);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    log.Write("exit");
    return 0;
}
