/*
 * Reads the requests a host window sends by WM_COPYDATA and sends 32-bit numbers back the same
 * way. ReadHostRequest copies a message into a HostRequest, AnswerWindow picks from it the window
 * that gets the answer, and SendToHost or RingHost delivers within a time limit. Nothing is kept
 * between calls.
 */
#include "vncviewer/ViewerHosting.h"

#include <cstring>

namespace viewer {
namespace {

constexpr UINT kHostAnswerTimeoutMs = 3000;
constexpr UINT kHostBellTimeoutMs = 1000;  // a bell is worth less than a stuck viewer

}  // namespace

std::optional<HostRequest> ReadHostRequest(const COPYDATASTRUCT* data) {
    if (!data) return std::nullopt;
    // Checked before the cast, so that the enum only holds a known kind; 3, the bell report, is
    // refused here.
    if (data->dwData > static_cast<ULONG_PTR>(HostRequestKind::ShowScreen)) return std::nullopt;
    HostRequest request;
    request.kind = static_cast<HostRequestKind>(data->dwData);
    // A short or absent payload still makes a request, only without a value.
    if (data->cbData >= sizeof(std::int32_t) && data->lpData) {
        std::int32_t copied = 0;
        std::memcpy(&copied, data->lpData, sizeof copied);
        request.value = copied;
    }
    return request;
}

HWND AnswerWindow(const HostRequest& request, HWND sender) {
    // Widening through INT_PTR extends the sign: 0x80001234 becomes 0xFFFFFFFF80001234 in a 64-bit
    // process.
    HWND host = request.value ? reinterpret_cast<HWND>(static_cast<INT_PTR>(*request.value)) : nullptr;
    if (!host || !::IsWindow(host)) host = sender;
    return host && ::IsWindow(host) ? host : nullptr;
}

void SendToHost(HWND host, HWND viewer, HostRequestKind kind, std::int32_t value) {
    COPYDATASTRUCT data{static_cast<ULONG_PTR>(kind), sizeof value, &value};
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(host, WM_COPYDATA, reinterpret_cast<WPARAM>(viewer), reinterpret_cast<LPARAM>(&data),
                          SMTO_ABORTIFHUNG, kHostAnswerTimeoutMs, &result);
}

void RingHost(HWND host, HWND viewer) {
    std::int32_t value = 1;
    COPYDATASTRUCT data{kBellReport, sizeof value, &value};
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(host, WM_COPYDATA, reinterpret_cast<WPARAM>(viewer), reinterpret_cast<LPARAM>(&data),
                          SMTO_ABORTIFHUNG, kHostBellTimeoutMs, &result);
}

}  // namespace viewer
