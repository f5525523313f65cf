// probe.exe: what the end-to-end tests can see of the running program from
// another process, printed as one JSON object per line (UTF-8).
//
//   probe.exe windows   every top-level window and, below each, all of its
//                       descendants:
//                       {"hwnd","parent","root","owner","pid","tid","class",
//                        "text","rect":[l,t,r,b],"client":[l,t,r,b],
//                        "visible","enabled","style","focus","foreground"}
//                       rectangles in screen pixels; "parent" and "root" as
//                       GetAncestor gives them (0 for the desktop); "text"
//                       read with WM_GETTEXT, so an edit control's contents
//                       show; "focus" marks the keyboard focus of the
//                       window's thread. Toolbars add "buttons" (count) and
//                       "button_size":[w,h]; buttons add "checked".
//   probe.exe folders   {"appdata","pictures","acp"}: where this prefix keeps
//                       the roaming application data and the pictures, and
//                       its ANSI code page.
//
// Handles are hexadecimal without prefix, like the contract viewer's log.

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The length is passed explicitly, so neither call counts a terminator: the first measures the
// UTF-8 bytes, the second fills a string of exactly that size. Empty text must leave early,
// because WideCharToMultiByte treats a length of 0 as an error.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                           nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Returns the text with its quotes, so callers add none. Escaping byte by byte is sound because
// every byte of a multi-byte UTF-8 character is 0x80 or above and can't be mistaken for a quote, a
// backslash or a control character.
std::string Json(const std::wstring& text) {
    std::string out = "\"";
    for (const char c : Utf8(text)) {
        // Where char is signed, the byte 0xC3 of "é" would be negative, pass the test for < 0x20
        // and be escaped as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The quotes are part of the result; a null handle gives "0" in quotes.
std::string Handle(HWND window) {
    char text[32];
    std::snprintf(text, sizeof text, "\"%llx\"", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return text;
}

std::string Box(const RECT& r) {
    char text[80];
    std::snprintf(text, sizeof text, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
    return text;
}

// The window's text as the window itself answers WM_GETTEXT (GetWindowText
// does not ask another process's controls); a hung window gives "".
std::wstring TextOf(HWND window) {
    // Each of the two messages may wait up to 500 ms, so one unresponsive window delays the
    // listing by about a second at most here.
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 500, &length)) return {};
    // WM_GETTEXT's size includes the terminator, hence the extra character.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                               500, &copied)) {
        return {};
    }
    // The text can change between the two messages. The smaller count cuts off the terminator and
    // unused space: length 5 but 3 copied leaves 3 characters.
    text.resize(std::min<std::size_t>(copied, length));
    return text;
}

// GetFocus would only see the calling thread's focus, so the owning thread is asked instead. Null
// means that it has no focus window or that the query failed.
HWND FocusOfThread(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// A window can vanish after it was listed. Results are mostly unchecked, so the variables start
// zeroed and a line is still printed.
void PrintWindow(HWND window) {
    wchar_t className[256] = {};
    ::GetClassNameW(window, className, 256);
    DWORD pid = 0;
    const DWORD tid = ::GetWindowThreadProcessId(window, &pid);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    // GetClientRect puts the origin at 0,0; mapping the rectangle as two points moves it to the
    // screen. A 640x400 client area at 100,130 becomes [100,130,740,530].
    RECT client{};
    ::GetClientRect(window, &client);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    HWND parent = ::GetAncestor(window, GA_PARENT);
    if (parent == ::GetDesktopWindow()) parent = nullptr;

    // The object stays open until the class-specific fields below have been appended.
    std::string line = "{\"hwnd\":" + Handle(window) + ",\"parent\":" + Handle(parent) +
                       ",\"root\":" + Handle(::GetAncestor(window, GA_ROOT)) +
                       ",\"owner\":" + Handle(::GetWindow(window, GW_OWNER)) + ",\"pid\":" + std::to_string(pid) +
                       ",\"tid\":" + std::to_string(tid) + ",\"class\":" + Json(className) +
                       ",\"text\":" + Json(TextOf(window)) + ",\"rect\":" + Box(rect) + ",\"client\":" + Box(client) +
                       ",\"visible\":" + (::IsWindowVisible(window) ? "true" : "false") +
                       ",\"enabled\":" + (::IsWindowEnabled(window) ? "true" : "false");
    char style[16];
    std::snprintf(style, sizeof style, "%lx", static_cast<unsigned long>(::GetWindowLongW(window, GWL_STYLE)));
    line += ",\"style\":\"" + std::string(style) + "\"";
    line += std::string(",\"focus\":") + (FocusOfThread(tid) == window ? "true" : "false");
    line += std::string(",\"foreground\":") + (::GetForegroundWindow() == window ? "true" : "false");
    if (std::wstring(className) == TOOLBARCLASSNAMEW) {
        // Neither toolbar message carries a pointer, so both work across processes. Without an
        // answer the zeros remain.
        DWORD_PTR count = 0;
        DWORD_PTR size = 0;
        ::SendMessageTimeoutW(window, TB_BUTTONCOUNT, 0, 0, SMTO_ABORTIFHUNG, 500, &count);
        ::SendMessageTimeoutW(window, TB_GETBUTTONSIZE, 0, 0, SMTO_ABORTIFHUNG, 500, &size);
        // The size comes packed, width in the low word and height in the high word: 0x00160017
        // gives [23,22].
        line += ",\"buttons\":" + std::to_string(count) + ",\"button_size\":[" + std::to_string(LOWORD(size)) + "," +
                std::to_string(HIWORD(size)) + "]";
    }
    if (_wcsicmp(className, L"Button") == 0) {
        // The third state of a three-state box, and no answer in time, both count as not checked.
        DWORD_PTR check = 0;
        ::SendMessageTimeoutW(window, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 500, &check);
        line += ",\"checked\":" + std::string(check == BST_CHECKED ? "true" : "false");
    }
    line += "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// The list parameter must point to a vector of HWND. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

int PrintWindows() {
    std::vector<HWND> topLevel;
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&topLevel));
    for (HWND window : topLevel) {
        PrintWindow(window);
        // EnumChildWindows already descends through all levels; recursing into each child would
        // print deeper windows more than once.
        std::vector<HWND> children;
        ::EnumChildWindows(window, CollectWindow, reinterpret_cast<LPARAM>(&children));
        for (HWND child : children) PrintWindow(child);
    }
    return 0;
}

// The line is printed even if a folder is not found, with "" in its place, but only missing
// application data changes the exit status to 1.
int PrintFolders() {
    wchar_t appData[MAX_PATH] = {};
    const bool haveAppData = SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData));
    PWSTR pictures = nullptr;
    std::wstring picturesPath;
    // The shell allocates this path, so it is copied before the buffer is freed.
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &pictures))) picturesPath = pictures;
    ::CoTaskMemFree(pictures);
    const std::string line = "{\"appdata\":" + Json(haveAppData ? appData : L"") + ",\"pictures\":" + Json(picturesPath) +
                             ",\"acp\":" + std::to_string(::GetACP()) + "}\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return haveAppData ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    // Stays 2 when the command is missing or unknown, distinct from the 1 of a failed folder
    // lookup.
    int status = 2;
    if (command == L"windows") {
        status = PrintWindows();
    } else if (command == L"folders") {
        status = PrintFolders();
    } else {
        std::fputs("usage: probe.exe windows | folders\n", stderr);
    }
    std::fflush(stdout);
    return status;
}
