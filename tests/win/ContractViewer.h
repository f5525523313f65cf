#pragma once

// The test side of the contract viewer, the stand-in for "vncviewer.exe"
// that the build puts beside the Windows test programs: choosing what the
// next viewer started does, starting one as the manager does, and reading
// back what it received. The behaviour syntax and the log format are in
// tests/contract_viewer/ContractBehaviour.h.
//
// Typical use:
//
//   ContractBehaviour behaviour;
//   behaviour.aspect = 133;
//   ContractViewerSetup setup(behaviour);          // for launches from now on
//   ContractViewerProcess viewer(L"vncviewer.exe host -classname vnc_A");
//   HWND window = WaitForViewerWindow(L"vnc_A", 6000ms);
//   ... SendMessageW(window, ...) ...
//   auto closed = setup.WaitForEvent("close");

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/UniqueHandle.h"
#include "tests/contract_viewer/ContractBehaviour.h"

// One line of a contract viewer's log.
struct ContractEvent {
    unsigned long pid = 0;
    std::string name;
    std::wstring text;  // the arguments, unescaped; empty when there are none

    // `text` split at blanks.
    std::vector<std::wstring> Words() const;
    // Word `index` read as a decimal number; nullopt if missing or not one.
    std::optional<long long> Number(std::size_t index) const;
    // Word `index` read as a hexadecimal window handle.
    HWND Window(std::size_t index) const;
    // `text` after its first `count` words (e.g. the text of "argv <i> <text>").
    std::wstring TextAfter(std::size_t count) const;
};

std::vector<ContractEvent> ParseContractLog(std::string_view utf8);
// The events of the log file, or none if it does not exist (yet).
std::vector<ContractEvent> ReadContractLog(const std::wstring& path);
// A path in the temporary folder that no other test uses.
std::wstring NewContractLogPath();

// Names a fresh log and sets the contract viewer's environment variables for
// the viewers started (by the test or by the manager) while it lives; they
// inherit them. Restores the variables and deletes the log at the end.
class ContractViewerSetup {
public:
    explicit ContractViewerSetup(const ContractBehaviour& behaviour = {});
    ~ContractViewerSetup();
    ContractViewerSetup(const ContractViewerSetup&) = delete;
    ContractViewerSetup& operator=(const ContractViewerSetup&) = delete;

    // Changes the behaviour of viewers started from now on.
    void SetBehaviour(const ContractBehaviour& behaviour);
    const std::wstring& LogPath() const { return logPath_; }

    // Every event so far; with `pid`, only that process's.
    std::vector<ContractEvent> Events(unsigned long pid = 0) const;
    // The events with that name, in log order.
    std::vector<ContractEvent> Events(std::string_view name, unsigned long pid = 0) const;
    // The argv words the viewer logged (its CommandLineToArgvW result).
    std::vector<std::wstring> Argv(unsigned long pid = 0) const;

    // Waits until the log holds an event with that name (and, if given, for
    // which `match` holds), running this thread's messages meanwhile;
    // nullopt once `limit` has passed.
    std::optional<ContractEvent> WaitForEvent(std::string_view name,
                                              std::chrono::milliseconds limit = std::chrono::milliseconds(6000),
                                              const std::function<bool(const ContractEvent&)>& match = nullptr) const;

private:
    std::wstring logPath_;
    std::optional<std::wstring> previousLog_;
    std::optional<std::wstring> previousBehaviour_;
};

// A viewer started as the manager starts it: CreateProcessW with no
// application name (so the search finds the contract viewer beside the test
// program), a writable copy of the line, no inherited handles, no flags, the
// test's environment and folder. Ends the process at the end if it still runs.
class ContractViewerProcess {
public:
    explicit ContractViewerProcess(std::wstring commandLine);
    ~ContractViewerProcess();
    ContractViewerProcess(const ContractViewerProcess&) = delete;
    ContractViewerProcess& operator=(const ContractViewerProcess&) = delete;

    bool Started() const { return process_.Valid(); }
    unsigned long Id() const { return id_; }
    HANDLE Process() const { return process_.Get(); }
    // Waits for the process to end, running this thread's messages meanwhile.
    bool WaitForExit(std::chrono::milliseconds limit);

private:
    UniqueHandle process_;
    unsigned long id_ = 0;
};

// Runs this thread's waiting messages until `condition` holds or `limit` has
// passed; true if it holds.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
// Waits for a process the test did not start (one the manager started),
// running this thread's messages meanwhile. True if it ended (or is gone).
bool WaitForProcessExit(unsigned long pid, std::chrono::milliseconds limit);
// Ends every viewer that logged its start in `log` and still runs after a
// moment's grace. A viewer left running keeps the test program's standard
// error (Wine hands it on), so CTest would wait for it to its time-out.
void EndStartedViewers(const ContractViewerSetup& log);

// The window of that class, top-level or a child anywhere; null if none.
HWND FindViewerWindow(const std::wstring& className);
HWND WaitForViewerWindow(const std::wstring& className, std::chrono::milliseconds limit);

// How Windows splits a command line into words (CommandLineToArgvW).
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);
