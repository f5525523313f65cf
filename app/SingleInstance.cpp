/*
 * Passes a second launch's request to the copy that is already running. A named mutex tells which
 * copy came first, and a message-only window takes the text by WM_COPYDATA. The mutex can be held
 * before the window exists, and HandOverOnceListening bridges that gap by trying both in turn. The
 * receiving side queues each request, answers the sender, and runs the callback from a message it
 * posts to itself. Both sides must build the same class name, title and mutex name, or they will
 * not find each other.
 */
#include "app/SingleInstance.h"

#include <shellapi.h>

#include <iterator>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "common/WinString.h"

namespace {

constexpr wchar_t kReceiverClass[] = L"ZeltoVNCManagerHandOver";
// How long the second copy waits for the first to take the text.
constexpr UINT kHandOverBoundMs = 5000;

// How often a copy waiting for the first one to listen looks again.
constexpr DWORD kListenPollMs = 100;

std::wstring UserName() {
    wchar_t user[257]{};
    DWORD length = static_cast<DWORD>(std::size(user));
    if (!::GetUserNameW(user, &length)) user[0] = L'\0';
    return user;
}

// The receiver's title: the program and this user.
std::wstring ReceiverTitle() { return L"ZeltoVNC Manager for " + UserName(); }

// Kernel object names may not hold backslashes; user names never do.
std::wstring ClaimName() { return L"Local\\ZeltoVNCManager.running." + UserName(); }

// WAIT_ABANDONED means the owning thread ended without releasing the mutex. Ownership still passes
// to the waiter, so a crashed first copy does not block the claim.
bool Acquired(DWORD waited) { return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED; }

}  // namespace

std::vector<std::u16string> ProgramArguments() {
    int count = 0;
    // CommandLineToArgvW returns a single block that LocalFree must release; the pointer's deleter
    // does so on both return paths.
    std::unique_ptr<LPWSTR, decltype(&::LocalFree)> words(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                           &::LocalFree);
    std::vector<std::u16string> arguments;
    if (!words) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(ToU16(words.get()[i]));
    return arguments;
}

std::optional<HandOver> HandOverFor(const LaunchRequest& request) {
    switch (request.kind) {
        case LaunchKind::OpenSession:
        case LaunchKind::OpenLink: return HandOver{HandOverKind::NameOrLink, request.text};
        case LaunchKind::Import: {
            const std::wstring given = ToWide(request.text);
            // A relative path is resolved here because the running copy may have another current
            // directory. The first call returns the size with the terminator, the second the
            // length without it: 9, then 8, for "C:\a.vnc". A second result not below the first
            // means the buffer was too small.
            const DWORD length = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
            if (length == 0) return std::nullopt;
            std::wstring full(length, L'\0');
            const DWORD written = ::GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
            if (written == 0 || written >= length) return std::nullopt;
            full.resize(written);
            return HandOver{HandOverKind::Import, ToU16(full)};
        }
        case LaunchKind::Nothing:
        case LaunchKind::Refused: return std::nullopt;
    }
    return std::nullopt;
}

bool HandOverToRunningCopy(const HandOver& handOver) {
    // Message-only windows are found only when HWND_MESSAGE is given as the parent; a search of
    // the top-level windows would miss this one.
    const HWND receiver = ::FindWindowExW(HWND_MESSAGE, nullptr, kReceiverClass, ReceiverTitle().c_str());
    if (!receiver) return false;
    // The user started this copy, so it may pass the front to the first one.
    DWORD receiverProcess = 0;
    ::GetWindowThreadProcessId(receiver, &receiverProcess);
    ::AllowSetForegroundWindow(receiverProcess);
    std::u16string terminated = handOver.text;
    terminated.push_back(u'\0');
    COPYDATASTRUCT data{};
    data.dwData = static_cast<ULONG_PTR>(handOver.kind == HandOverKind::Import ? kHandOverImportData : kHandOverData);
    // The size is in bytes and includes the terminator: "abc" is sent as 8 bytes.
    data.cbData = static_cast<DWORD>(terminated.size() * sizeof(char16_t));
    data.lpData = terminated.data();
    DWORD_PTR taken = 0;
    const LRESULT sent = ::SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                               SMTO_ABORTIFHUNG | SMTO_NORMAL, kHandOverBoundMs, &taken);
    // A nonzero result only says that the receiver answered in time; its TRUE or FALSE comes back
    // in taken. A timeout and a refusal both end as false.
    return sent != 0 && taken == TRUE;
}

RunningCopyClaim::RunningCopyClaim() {
    // The mutex is created unowned, and the wait of zero then asks for it without blocking,
    // whether it is new or already existed.
    mutex_.Reset(::CreateMutexW(nullptr, FALSE, ClaimName().c_str()));
    // Without the object this copy behaves as the only one.
    held_ = !mutex_ || Acquired(::WaitForSingleObject(mutex_.Get(), 0));
}

RunningCopyClaim::~RunningCopyClaim() {
    if (held_ && mutex_) ::ReleaseMutex(mutex_.Get());
}

bool RunningCopyClaim::TryTake() {
    // A mutex counts repeated waits by its owner. Waiting again while holding it would need a
    // second release, and the destructor releases once.
    if (!held_) held_ = Acquired(::WaitForSingleObject(mutex_.Get(), 0));
    return held_;
}

bool HandOverOnceListening(RunningCopyClaim& claim, const HandOver& handOver, unsigned boundMs) {
    const ULONGLONG deadline = ::GetTickCount64() + boundMs;
    for (;;) {
        if (HandOverToRunningCopy(handOver)) return true;
        // Tested after the attempt, so even a bound of 0 tries once. The bound is not checked
        // during an attempt, which can itself last up to kHandOverBoundMs.
        if (claim.TryTake() || ::GetTickCount64() >= deadline) return false;
        ::Sleep(kListenPollMs);
    }
}

HandOverReceiver::HandOverReceiver(std::function<void(const HandOver&)> onHandOver)
    : onHandOver_(std::move(onHandOver)) {
    const std::wstring title = ReceiverTitle();
    CreateParams params;
    params.className = kReceiverClass;
    params.style = 0;
    params.parent = HWND_MESSAGE;
    // CreateParams keeps only a pointer here, so the title string must live until CreateWindowFor
    // returns.
    params.title = title.c_str();
    params.bounds = RECT{0, 0, 0, 0};
    CreateWindowFor(params);
}

HandOverReceiver::~HandOverReceiver() = default;

LRESULT HandOverReceiver::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COPYDATA: {
            // Another process's bytes: checked and copied before anything is done.
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!data) return FALSE;
            std::optional<HandOver> handOver = ReadHandOver(data->dwData, data->lpData, data->cbData);
            if (!handOver) return FALSE;
            // Acted on after the sender has its answer: opening may take a while.
            received_.push_back(std::move(*handOver));
            ::PostMessageW(Hwnd(), kHandedOver, 0, 0);
            return TRUE;
        }
        case kHandedOver: {
            std::vector<HandOver> handOvers;
            // Emptied before the callbacks run: one that pumps messages could let another
            // WM_COPYDATA append to received_ and invalidate the loop. If several requests were
            // queued, the first posted message handles them all and the later ones find nothing.
            handOvers.swap(received_);
            for (const HandOver& handOver : handOvers) {
                if (onHandOver_) onHandOver_(handOver);
            }
            return 0;
        }
        default:
            return DefaultProcedure(message, wParam, lParam);
    }
}
