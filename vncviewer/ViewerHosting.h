#pragma once

// The host's side of the hosting contract, as data: the WM_COPYDATA
// requests a host sends (0: the aspect ratio, 1: the screen count, 2: show
// a screen) and the answers that go back the same way.

#include <windows.h>

#include <cstdint>
#include <optional>

namespace viewer {

enum class HostRequestKind : ULONG_PTR { Aspect = 0, ScreenCount = 1, ShowScreen = 2 };

struct HostRequest {
    HostRequestKind kind = HostRequestKind::Aspect;
    std::optional<std::int32_t> value;  // the payload's first 32 bits, if it has them
};

// The request in a WM_COPYDATA from another process: checked for size and
// copied. Nothing for a kind the contract does not know.
std::optional<HostRequest> ReadHostRequest(const COPYDATASTRUCT* data);

// Where the answers to an aspect or screen-count request go: the host panel
// the payload names (a 32-bit handle, as window handles are), else the
// sender; null when neither is a window.
HWND AnswerWindow(const HostRequest& request, HWND sender);

// An answer of `kind` (0 the aspect ratio times 100, 1 the screen count),
// bounded in time: a hung host holds the viewer no longer than that.
void SendToHost(HWND host, HWND viewer, HostRequestKind kind, std::int32_t value);

// The server rang the bell: a report of kind 3 (value 1) to the host panel,
// whose tab shows it until the user enters the tab. The host checks that
// the sender is a window of the viewer process it started.
inline constexpr ULONG_PTR kBellReport = 3;
void RingHost(HWND host, HWND viewer);

}  // namespace viewer
