/*
 * Starts viewer processes for tests and reads back the events they logged. ContractViewerSetup
 * puts a log path and a behaviour string into this process's environment, which a child gets when
 * it is created, so the setup must exist before the viewer starts. Event queries read and parse
 * the whole log again, so they keep no state between calls. The waiting functions poll in steps of
 * about 10 ms and dispatch this thread's messages in between, so windows owned by the waiting
 * thread go on answering.
 */
#include "ContractViewer.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cwchar>

#include "common/Utf.h"
#include "common/WinString.h"

namespace {

std::optional<std::wstring> EnvironmentVariable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    // The first call counts the terminating null and this one does not: for "abc" they return 4
    // and 3, so the resize drops the extra character.
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// A null pointer deletes the variable, so one that was unset before ends up unset again, not set
// to an empty string.
void RestoreVariable(const wchar_t* name, const std::optional<std::wstring>& value) {
    ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
}

// Works in one pass from left to right, so an escaped backslash is used up before the character
// after it is looked at: \\n becomes a backslash and an n, not a line break.
std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

void RunWaitingMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Waits for `handle` (or for nothing but time and messages when null) until
// `limit`, running this thread's messages meanwhile.
bool WaitRunningMessages(HANDLE handle, std::chrono::milliseconds limit) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    for (;;) {
        RunWaitingMessages();
        // Checked before the time, so a handle signalled just at the limit still counts, and a
        // limit of zero still gets one check.
        if (handle && ::WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return false;
        // The wait also ends early for a message or a signalled handle; the cap only bounds one
        // round, and the rest of the limit is used up by further rounds.
        const DWORD pause = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 10));
        ::MsgWaitForMultipleObjectsEx(handle ? 1 : 0, handle ? &handle : nullptr, pause, QS_ALLINPUT,
                                      MWMO_INPUTAVAILABLE);
    }
}

struct ClassSearch {
    // Borrowed from the caller, whose string must outlive the enumeration.
    const std::wstring* className;
    HWND found = nullptr;
};

BOOL CALLBACK MatchClass(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<ClassSearch*>(lParam);
    // A window class name has at most 256 characters, and one more is needed for the null.
    wchar_t name[257];
    const int length = ::GetClassNameW(window, name, 257);
    if (length > 0 && *search->className == std::wstring_view(name, static_cast<std::size_t>(length))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK SearchChildrenOf(HWND topLevel, LPARAM lParam) {
    ::EnumChildWindows(topLevel, MatchClass, lParam);
    // EnumChildWindows returns nothing useful, so `found` tells whether to stop. Without this, the
    // search would go on through the remaining top-level windows.
    return reinterpret_cast<ClassSearch*>(lParam)->found ? FALSE : TRUE;
}

}  // namespace

std::vector<std::wstring> ContractEvent::Words() const {
    std::vector<std::wstring> words;
    std::size_t start = 0;
    // Two blanks in a row give an empty word, and so does a blank at the end, which is why `start`
    // may equal the size: "a " gives "a" and "". Empty text gives no words at all.
    while (start <= text.size() && !text.empty()) {
        const std::size_t blank = text.find(L' ', start);
        words.push_back(text.substr(start, blank == std::wstring::npos ? std::wstring::npos : blank - start));
        if (blank == std::wstring::npos) break;
        start = blank + 1;
    }
    return words;
}

std::optional<long long> ContractEvent::Number(std::size_t index) const {
    const std::vector<std::wstring> words = Words();
    // An empty word must be refused here: wcstoll would read it as 0 and leave `end` at the null,
    // which passes the check below.
    if (index >= words.size() || words[index].empty()) return std::nullopt;
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(words[index].c_str(), &end, 10);
    // The whole word must be used up: "12" gives 12, while "12x" stops at the x and gives nullopt.
    if (*end != L'\0') return std::nullopt;
    return value;
}

HWND ContractEvent::Window(std::size_t index) const {
    const std::vector<std::wstring> words = Words();
    if (index >= words.size()) return nullptr;
    // A word that does not start with hexadecimal digits reads as 0 and so gives a null handle.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::wcstoull(words[index].c_str(), nullptr, 16)));
}

std::wstring ContractEvent::TextAfter(std::size_t count) const {
    std::size_t start = 0;
    // Steps over `count` single blanks and leaves the rest untouched: with a count of 1, "0 a  b"
    // gives "a  b", both blanks kept.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t blank = text.find(L' ', start);
        if (blank == std::wstring::npos) return {};
        start = blank + 1;
    }
    return text.substr(start);
}

std::vector<ContractEvent> ParseContractLog(std::string_view utf8) {
    std::vector<ContractEvent> events;
    // Only whole lines: a line without its end may still be being written.
    for (std::size_t end; (end = utf8.find('\n')) != std::string_view::npos; utf8.remove_prefix(end + 1)) {
        const std::string_view line = utf8.substr(0, end);
        // A line is a process id, a name and optional text: "412 argv 0 a b" gives 412, "argv" and
        // "0 a b". A line without any blank has no name and is skipped.
        const std::size_t afterPid = line.find(' ');
        if (afterPid == std::string_view::npos) continue;
        ContractEvent event;
        event.pid = std::strtoul(std::string(line.substr(0, afterPid)).c_str(), nullptr, 10);
        const std::string_view rest = line.substr(afterPid + 1);
        const std::size_t afterName = rest.find(' ');
        event.name = std::string(rest.substr(0, afterName));
        // Unescaped only after the split into lines, so an escaped line break cannot cut an event
        // in two. Doing it before the conversion works because the bytes of a multi-byte UTF-8
        // character are never a backslash.
        if (afterName != std::string_view::npos) event.text = ToWide(Utf8ToUtf16(Unescaped(rest.substr(afterName + 1))));
        events.push_back(std::move(event));
    }
    return events;
}

std::vector<ContractEvent> ReadContractLog(const std::wstring& path) {
    // Sharing write and delete access lets the log be read while a viewer still has it open for
    // writing.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return {};
    // Gathered whole before parsing, since a chunk can end in the middle of a line or a character.
    std::string bytes;
    char buffer[16384];
    DWORD got = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return ParseContractLog(bytes);
}

std::wstring NewContractLogPath() {
    // Tells apart paths made in the same process, even within one clock tick; the process id does
    // so between processes running at once.
    static std::atomic<unsigned> counter{0};
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    wchar_t path[MAX_PATH];
    ::swprintf(path, MAX_PATH, L"%lszelto-contract-%lx-%x-%llx.log", folder, ::GetCurrentProcessId(),
               counter.fetch_add(1), static_cast<unsigned long long>(::GetTickCount64()));
    ::DeleteFileW(path);
    return path;
}

// The old values are read in the initialisers, before the body overwrites the variables. Setups
// that overlap must end in reverse order for the outer one's values to come back.
ContractViewerSetup::ContractViewerSetup(const ContractBehaviour& behaviour)
    : logPath_(NewContractLogPath()),
      previousLog_(EnvironmentVariable(kContractLogVariable)),
      previousBehaviour_(EnvironmentVariable(kContractBehaviourVariable)) {
    ::SetEnvironmentVariableW(kContractLogVariable, logPath_.c_str());
    SetBehaviour(behaviour);
}

ContractViewerSetup::~ContractViewerSetup() {
    RestoreVariable(kContractLogVariable, previousLog_);
    RestoreVariable(kContractBehaviourVariable, previousBehaviour_);
    ::DeleteFileW(logPath_.c_str());
}

void ContractViewerSetup::SetBehaviour(const ContractBehaviour& behaviour) {
    ::SetEnvironmentVariableW(kContractBehaviourVariable, ToWide(AsciiToUtf16(FormatContractBehaviour(behaviour))).c_str());
}

std::vector<ContractEvent> ContractViewerSetup::Events(unsigned long pid) const {
    std::vector<ContractEvent> events = ReadContractLog(logPath_);
    if (pid != 0) std::erase_if(events, [pid](const ContractEvent& event) { return event.pid != pid; });
    return events;
}

std::vector<ContractEvent> ContractViewerSetup::Events(std::string_view name, unsigned long pid) const {
    std::vector<ContractEvent> events = Events(pid);
    std::erase_if(events, [name](const ContractEvent& event) { return event.name != name; });
    return events;
}

std::vector<std::wstring> ContractViewerSetup::Argv(unsigned long pid) const {
    std::vector<std::wstring> argv;
    // The first word is the argument's index; the rest is kept whole, so an argument with blanks
    // stays one entry.
    for (const ContractEvent& event : Events("argv", pid)) argv.push_back(event.TextAfter(1));
    return argv;
}

// Each round searches the log from its start, so an event logged before the call is found too, and
// the earliest match wins.
std::optional<ContractEvent> ContractViewerSetup::WaitForEvent(
    std::string_view name, std::chrono::milliseconds limit,
    const std::function<bool(const ContractEvent&)>& match) const {
    std::optional<ContractEvent> found;
    WaitUntil(
        [&] {
            for (ContractEvent& event : Events(name)) {
                if (!match || match(event)) {
                    found = std::move(event);
                    return true;
                }
            }
            return false;
        },
        limit);
    return found;
}

ContractViewerProcess::ContractViewerProcess(std::wstring commandLine) {
    commandLine.push_back(L'\0');  // CreateProcessW may write into the line
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // If this fails, the members keep their defaults: Id() is 0 and WaitForExit returns false at
    // once.
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        process_.Reset(started.hProcess);
        ::CloseHandle(started.hThread);
        id_ = started.dwProcessId;
    }
}

ContractViewerProcess::~ContractViewerProcess() {
    // A wait of zero only asks whether the process still runs. TerminateProcess returns before the
    // process has ended, hence the second, bounded wait.
    if (process_ && ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(process_.Get(), 1);
        ::WaitForSingleObject(process_.Get(), 5000);
    }
}

bool ContractViewerProcess::WaitForExit(std::chrono::milliseconds limit) {
    return process_ && WaitRunningMessages(process_.Get(), limit);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(limit.count());
    for (;;) {
        if (condition()) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return false;
        // With no handle to watch this is just a pause that dispatches messages, and its result
        // means nothing.
        WaitRunningMessages(nullptr, std::chrono::milliseconds(std::min<ULONGLONG>(deadline - now, 10)));
    }
}

bool WaitForProcessExit(unsigned long pid, std::chrono::milliseconds limit) {
    UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    // A process that can no longer be opened counts as ended.
    if (!process) return true;
    return WaitRunningMessages(process.Get(), limit);
}

void EndStartedViewers(const ContractViewerSetup& log) {
    for (const ContractEvent& start : log.Events("start")) {
        // The grace is per viewer, so three that keep running take about 300 ms.
        if (WaitForProcessExit(start.pid, std::chrono::milliseconds(100))) continue;
        UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, start.pid));
        if (process) ::TerminateProcess(process.Get(), 1);
    }
}

HWND FindViewerWindow(const std::wstring& className) {
    // FindWindowW sees only top-level windows; a viewer embedded in another window needs the walk
    // below.
    if (const HWND topLevel = ::FindWindowW(className.c_str(), nullptr)) return topLevel;
    ClassSearch search{&className};
    ::EnumWindows(SearchChildrenOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForViewerWindow(const std::wstring& className, std::chrono::milliseconds limit) {
    HWND window = nullptr;
    WaitUntil([&] { return (window = FindViewerWindow(className)) != nullptr; }, limit);
    return window;
}

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(commandLine.c_str(), &count);
    if (!words) return {};
    // The pointers and the strings share one block, so the words are copied out before the single
    // LocalFree.
    std::vector<std::wstring> split(words, words + count);
    ::LocalFree(words);
    return split;
}
