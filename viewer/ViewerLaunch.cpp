#include "viewer/ViewerLaunch.h"

#include <winver.h>

#include <algorithm>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/ProgramPath.h"
#include "common/Utf.h"
#include "common/WinString.h"
#include "storage/ConfigFile.h"
#include "viewer/ViewerCommandLine.h"

namespace {

// The value our own viewer's version resource carries under this name: it
// reads the session password from an inherited pipe (-passwordpipe).
constexpr wchar_t kHandOverKey[] = L"\\StringFileInfo\\040904B0\\PasswordHandOver";
constexpr wchar_t kPasswordPipe[] = L"-passwordpipe";

bool TakesPasswordPipe(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<std::uint8_t> info(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, info.data())) return false;
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), kHandOverKey, &value, &length) || !value || length == 0) return false;
    return std::wstring(static_cast<const wchar_t*>(value)).compare(kPasswordPipe) == 0;
}

// A pipe whose read end the viewer inherits (and nothing else of ours).
struct PasswordPipe {
    UniqueHandle read;
    UniqueHandle write;
};

std::optional<PasswordPipe> MakePasswordPipe() {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!::CreatePipe(&read, &write, nullptr, 0)) return std::nullopt;
    PasswordPipe pipe{UniqueHandle(read), UniqueHandle(write)};
    if (!::SetHandleInformation(read, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return std::nullopt;
    return pipe;
}

// The password as UTF-8, then the write end is closed: the viewer reads to
// the end. A password is far smaller than the pipe's buffer, so the write
// never waits for the viewer.
bool SendPassword(UniqueHandle write, const std::u16string& password) {
    std::string bytes = Utf16ToUtf8(password);
    DWORD written = 0;
    const bool ok = ::WriteFile(write.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    ::SecureZeroMemory(bytes.data(), bytes.size());
    return ok;
}

// Lets the new process inherit `handle` alone, not every inheritable handle
// the program happens to hold.
class InheritOnly {
public:
    explicit InheritOnly(HANDLE handle) : handle_(handle) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        ready_ = ::InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
                 ::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &handle_, sizeof handle_,
                                             nullptr, nullptr);
    }
    ~InheritOnly() {
        if (list_) ::DeleteProcThreadAttributeList(list_);
    }
    InheritOnly(const InheritOnly&) = delete;
    InheritOnly& operator=(const InheritOnly&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return ready_ ? list_ : nullptr; }

private:
    HANDLE handle_;
    std::vector<std::uint8_t> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    bool ready_ = false;
};

}  // namespace

StartedViewer StartSessionViewer(const SessionSettings& settings, const std::u16string& sessionName) {
    StartedViewer started{sessionName, {}, {}, 0, {}};
    if (const std::optional<std::u16string_view> field = ValueReadAsOption(settings)) {
        started.startError = ERROR_INVALID_PARAMETER;
        started.startProblem = u"its " + std::u16string(*field) +
                               u" starts with \"-\", which a viewer would take for one of its options. Change it in "
                               u"the session editor.";
        return started;
    }
    const std::wstring folder = ThisProgramFolder();
    const std::wstring viewer = folder + L"\\vncviewer.exe";
    const DWORD attributes = ::GetFileAttributesW(viewer.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        started.startError = ERROR_FILE_NOT_FOUND;
        started.startProblem = u"vncviewer.exe is not in the program's folder " + ToU16(folder) +
                               u" (the viewer is looked for there only).";
        return started;
    }
    ViewerHandOver handOver{ToU16(viewer), TakesPasswordPipe(viewer), std::nullopt};
    std::optional<PasswordPipe> pipe;
    if (handOver.ownViewer && !settings.password.empty()) {
        pipe = MakePasswordPipe();
        if (!pipe) {
            started.startError = ::GetLastError();
            started.startProblem = u"the password could not be handed over: " + WindowsErrorText(started.startError) + u".";
            return started;
        }
        handOver.passwordPipe = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pipe->read.Get()));
    }
    const ViewerStart start = ViewerStartFor(settings, sessionName, handOver);
    started.className = start.className;
    std::wstring commandLine = ToWide(start.commandLine);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    std::optional<InheritOnly> inherit;
    if (pipe) {
        inherit.emplace(pipe->read.Get());
        startup.lpAttributeList = inherit->List();
    }
    const bool extended = startup.lpAttributeList != nullptr;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(viewer.c_str(), commandLine.data(), nullptr, nullptr, pipe ? TRUE : FALSE,
                          extended ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr, &startup.StartupInfo,
                          &process)) {
        started.startError = ::GetLastError();
        started.startProblem = WindowsErrorText(started.startError) + u".";
        return started;
    }
    ::CloseHandle(process.hThread);
    if (pipe) {
        pipe->read.Reset();  // the viewer's copy is the one left
        // A viewer that missed it asks the user, as for a session without one.
        SendPassword(std::move(pipe->write), settings.password);
    }
    // The process is kept: only its window is embedded, and its end ends the session.
    started.process = LaunchedViewer{UniqueHandle(process.hProcess), process.dwProcessId};
    return started;
}

ViewerLaunch EmbedStartedViewer(StartedViewer started, PageControl& pages, const ViewerSearch& search) {
    if (!started.process.handle) {
        return ViewerLaunch{LaunchOutcome::NotStarted, nullptr, started.startError, std::move(started.startProblem)};
    }
    ViewerLaunch launch;
    launch.sheet = std::make_unique<TabSheet>(std::move(started.className), std::move(started.sessionName), pages,
                                              ToolbarPlacement::Top, search, std::move(started.process));
    launch.outcome = launch.sheet->Register() ? LaunchOutcome::Opened : LaunchOutcome::NoWindow;
    return launch;
}

ViewerLaunch OpenSessionViewer(const SessionSettings& settings, const std::u16string& sessionName, PageControl& pages,
                               const ViewerSearch& search) {
    return EmbedStartedViewer(StartSessionViewer(settings, sessionName), pages, search);
}

void EndViewerProcesses(const std::vector<HANDLE>& processes, std::chrono::milliseconds bound) {
    std::vector<HANDLE> running;
    std::copy_if(processes.begin(), processes.end(), std::back_inserter(running), [](HANDLE process) { return process; });
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // One wait covers at most MAXIMUM_WAIT_OBJECTS handles: a group at a
    // time, each within what is left of the one bound.
    for (std::size_t first = 0; first < running.size(); first += MAXIMUM_WAIT_OBJECTS) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(running.size() - first, MAXIMUM_WAIT_OBJECTS));
        ::WaitForMultipleObjects(count, running.data() + first, TRUE, static_cast<DWORD>(std::max<long long>(0, left.count())));
    }
    for (HANDLE process : running) {
        if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) ::TerminateProcess(process, 1);
    }
    // Ended processes take their windows with them: wait for that briefly,
    // so that none is left inside a window of ours that is about to go.
    for (std::size_t first = 0; first < running.size(); first += MAXIMUM_WAIT_OBJECTS) {
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(running.size() - first, MAXIMUM_WAIT_OBJECTS));
        ::WaitForMultipleObjects(count, running.data() + first, TRUE, 1000);
    }
}
