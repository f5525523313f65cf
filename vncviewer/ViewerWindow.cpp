/*
 * Runs one viewer session from its window. Window messages enter through OnMessage; the kMsg ones
 * carry no data here, and their handlers fetch what is new from connection_. StartConnection
 * builds a Connection from the options and current settings, OnStatus follows its progress, and
 * OnConnectionEnded retires it and either starts the countdown to another attempt or shows a final
 * notice. Painting, damage and mouse input share layout_, so Relayout has to run whenever the
 * desktop, the window's size, the chosen screen or the scaling changes.
 */
#include "vncviewer/ViewerWindow.h"

#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "common/AppError.h"
#include "common/Utf.h"
#include "common/WinString.h"
#include "common/WineFrameFormat.h"
#include "vncviewer/KeyMapping.h"
#include "vncviewer/ViewerMessages.h"
#include "vncviewer/ViewerRendering.h"

namespace viewer {
namespace {

constexpr UINT_PTR kStatusLineTimer = 1;
constexpr UINT kStatusLineMs = 8000;
constexpr UINT_PTR kReconnectTimer = 2;
constexpr UINT kReconnectTickMs = 250;  // the countdown is redrawn as its seconds change
constexpr DWORD kScreenCountWaitMs = 3000;
constexpr UINT_PTR kResizeSettledTimer = 3;

// Server texts are UTF-8 more often than not; Latin-1 otherwise.
std::wstring FromServerText(const std::string& text) {
    if (text.empty()) return {};
    // MB_ERR_INVALID_CHARS makes the sizing call return 0 on malformed UTF-8, which leads to the
    // Latin-1 branch below. The length is passed explicitly, so the result counts no terminating
    // null.
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size > 0) {
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
        return wide;
    }
    std::wstring wide;
    // Going through unsigned char prevents sign extension: byte 0xE9 becomes U+00E9, where a
    // signed char would give U+FFE9.
    for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

}  // namespace

// What the settings dialog can change is copied into settingsValues_, and the other methods read
// it from there, not from options_. cursor_ is built from options_ and not from the moved
// parameter, which works because options_ is declared before it.
ViewerWindow::ViewerWindow(ViewerOptions options) : options_(std::move(options)), cursor_(options_.cursor) {
    className_ = options_.className.empty() ? std::wstring(L"VNCviewer") : ToWide(options_.className);
    settingsValues_.encoding = options_.encoding.empty() ? std::wstring(L"Auto") : ToWide(options_.encoding);
    settingsValues_.jpegQuality = options_.jpegQuality;
    settingsValues_.viewOnly = options_.viewOnly;
    settingsValues_.scale = true;
    settingsValues_.resizeRemote = options_.resizeRemote;
    if (RunningUnderWine()) wineFrame_ = std::make_unique<WineFrame>();
}

ViewerWindow::~ViewerWindow() {
    // Destroying the window runs OnDestroy, which stops the connection again, so Stop has to bear
    // a second call.
    if (connection_) connection_->Stop();
    // Destroyed while the object is whole, so that WM_DESTROY still reaches it.
    if (Hwnd()) ::DestroyWindow(Hwnd());
}

bool ViewerWindow::Create(int showCommand) {
    const std::wstring title = FirstTitle();
    CreateParams params;
    params.className = className_.c_str();
    params.style = WS_OVERLAPPEDWINDOW;
    params.title = title.c_str();
    params.bounds = {CW_USEDEFAULT, CW_USEDEFAULT, 1024, 768};  // placed by the system, 1024 x 768
    // A new size can move and rescale the whole picture, so the whole client area is repainted and
    // not just the uncovered strip.
    params.classStyle = CS_HREDRAW | CS_VREDRAW;
    try {
        CreateWindowFor(params);
    } catch (const AppError&) {
        return false;
    }
    // From here on, clipboard changes arrive as WM_CLIPBOARDUPDATE. OnDestroy removes the listener
    // under the same option, so the two conditions have to stay alike.
    if (options_.clipboard) ::AddClipboardFormatListener(Hwnd());
    // Connecting first: the first paint already says so.
    StartConnection();
    ::ShowWindow(Hwnd(), showCommand);
    ::UpdateWindow(Hwnd());
    return true;
}

LRESULT ViewerWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: OnPaint(); return 0;
        // Reported as erased without drawing: Render covers the whole client area itself, and
        // erasing it first would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_SIZE: OnSize(); return 0;
        case WM_SETCURSOR:
            if (OnSetCursor(lParam)) return TRUE;
            break;
        case WM_COPYDATA:
            return OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam)) ? TRUE : FALSE;
        case WM_SYSCOMMAND:
            if (OnSysCommand(wParam)) return 0;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: OnKey(wParam, lParam, true); return 0;
        case WM_KEYUP:
        case WM_SYSKEYUP: OnKey(wParam, lParam, false); return 0;
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR: return 0;  // keys are read as keys (OnKey)
        case WM_SETFOCUS: OnSetFocus(); return 0;
        case WM_KILLFOCUS: OnKillFocus(); return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL: OnMouse(message, wParam, lParam); return 0;
        case WM_CAPTURECHANGED: OnCaptureChanged(); return 0;
        case WM_CLIPBOARDUPDATE: OnClipboardChanged(); return 0;
        case WM_TIMER: OnTimer(wParam); return 0;
        case kMsgStatus: OnStatus(); return 0;
        case kMsgDamage: OnDamage(); return 0;
        case kMsgCutText: OnCutText(); return 0;
        case kMsgCursor: OnCursor(); return 0;
        case kMsgBell: OnBell(); return 0;
        case kMsgDesktopSizeAnswer: OnDesktopSizeAnswers(); return 0;
        case WM_DESTROY: OnDestroy(); return 0;
        default: break;
    }
    return DefaultProcedure(message, wParam, lParam);
}

// The connection, the clipboard listener and the settings window are ended while the window's
// handle still exists. WM_QUIT then ends the thread's message loop, so the loop lasts no longer
// than this window.
void ViewerWindow::OnDestroy() {
    if (connection_) connection_->Stop();
    if (options_.clipboard) ::RemoveClipboardFormatListener(Hwnd());
    settings_.Close();
    ::PostQuitMessage(0);
}

void ViewerWindow::OnTimer(WPARAM timer) {
    // A Windows timer repeats until it is killed, so the two that should fire once are killed as
    // they arrive. The reconnect timer goes on ticking for the countdown until StartConnection
    // kills it.
    if (timer == kStatusLineTimer) {
        ::KillTimer(Hwnd(), kStatusLineTimer);
        statusLine_.clear();
        ::InvalidateRect(Hwnd(), nullptr, FALSE);
    } else if (timer == kReconnectTimer) {
        OnReconnectTick();
    } else if (timer == kResizeSettledTimer) {
        ::KillTimer(Hwnd(), kResizeSettledTimer);
        OnResizeSettled();
    }
}

// ---- the connection's life ----------------------------------------------

void ViewerWindow::StartConnection() {
    // Decided before anything is sent. Sessions for which RequiresOwnTls holds may go on, because
    // requireEncryption is set for them below.
    if (options_.encryptionPlugin && !RequiresOwnTls(options_)) {
        SetError(L"This session asks for the encryption plug-in \"" + ToWide(options_.encryptionPluginName) +
                 L"\". This viewer supports no encryption plug-ins, so it does not connect: it will not send the "
                 L"session unencrypted when encryption was asked for.");
        return;
    }
    // With a repeater, the address connected to is the repeater's. The server option then serves
    // only to name the certificate's owner and for the caption.
    const std::u16string& target = options_.useRepeater ? options_.repeater : options_.server;
    const std::optional<ServerAddress> address = ParseServerAddress(target);
    if (!address) {
        SetError(target.empty() ? std::wstring(L"No server was given to connect to.")
                                : L"\"" + ToWide(target) + L"\" is no server address (host, host:display or host::port).");
        return;
    }
    ConnectionSettings settings;
    settings.address = *address;
    settings.certificateOwner = DirectCertificateOwner(address->host, address->port);
    if (options_.useRepeater) {
        settings.repeaterId = RepeaterIdBlock(options_.repeaterId);
        if (!settings.repeaterId) {
            SetError(L"\"" + ToWide(options_.repeaterId) + L"\" is no repeater ID: the repeater needs a number.");
            return;
        }
        // An unreadable server address is no error here, as the repeater finds the server by its
        // ID; the owner is then formed with an empty host.
        const std::optional<ServerAddress> server = ParseServerAddress(options_.server);
        settings.certificateOwner = RepeaterCertificateOwner(address->host, address->port, Utf16ToUtf8(options_.repeaterId),
                                                             server ? server->host : std::string());
    }
    if (options_.password) settings.password = PasswordBytes(*options_.password);
    // A password from the options goes first. A typed one, kept by OnConnectionEnded, is used only
    // when the options have none.
    if (!options_.password && enteredPassword_) settings.password = enteredPassword_;
    if (!options_.user.empty()) settings.user = Utf16ToUtf8(options_.user);
    settings.requireEncryption = RequiresOwnTls(options_);
    // Read from settingsValues_, so that a reconnection keeps what the user has chosen in the
    // dialog since the start.
    settings.encoderName = Utf16ToUtf8(ToU16(settingsValues_.encoding));
    settings.jpegQuality = settingsValues_.jpegQuality;
    settings.cursorShape = options_.cursor != CursorMode::InPicture;
    settings.clipboard = options_.clipboard;
    serverLabel_ = ToU16(FromServerText(address->host) + L":" + std::to_wstring(address->port) +
                         (options_.useRepeater ? L" (repeater, ID " + ToWide(options_.repeaterId) + L")" : L""));
    // The engine keeps protocol state: every attempt starts from nothing.
    ::KillTimer(Hwnd(), kReconnectTimer);
    // Keys and buttons held down belonged to the previous connection; the new server has seen none
    // of those presses.
    keys_.Forget();
    pointer_.Forget();
    // Only the state and pictureArrived are reset. Width, height and screens stay as they were, so
    // the layout still fits the last picture, which WithPicture hands out until the new one
    // arrives.
    status_.state = LinkState::Connecting;
    status_.pictureArrived = false;
    remoteResize_.Reset();
    if (attempt_ > 0) {
        ShowNotice({NoticeKind::Reconnecting, serverLabel_, {}, attempt_, 0});
    } else {
        ShowNotice({NoticeKind::Connecting, serverLabel_, {}, 0, 0});
    }
    connection_ = std::make_unique<Connection>(Hwnd(), std::move(settings));
    connection_->Start();
}

void ViewerWindow::OnConnectionEnded(const LinkStatus& ended) {
    // Read before attempt_ changes below: the decision to reconnect depends on whether this was
    // itself a retry. The order of the next steps matters too: the connection is stopped first,
    // then password and picture are taken from it, and only then is it destroyed.
    const bool reconnecting = attempt_ > 0;
    connection_->Stop();
    // A password the user typed and the server took is not asked again.
    if (ended.wasRunning) {
        if (std::optional<std::string> entered = connection_->EnteredPassword()) enteredPassword_ = std::move(entered);
    }
    // The last picture stays in view behind the notice.
    std::shared_ptr<DibFramebuffer> picture = connection_->TakeFramebuffer();
    // A connection that drew nothing leaves the older lastPicture_ in place, so a row of failed
    // attempts does not blank the window.
    if (picture && ended.pictureArrived) lastPicture_ = std::move(picture);
    connection_.reset();
    // Set field by field, because assigning the whole of `ended` would also replace the width,
    // height and screens that the last picture's layout rests on.
    status_.state = LinkState::Failed;
    status_.message = ended.message;
    status_.pictureArrived = false;
    keys_.Forget();
    pointer_.Forget();
    if (ReconnectsByItself(ended.failure, ended.wasRunning, reconnecting)) {
        ScheduleReconnect();
        return;
    }
    attempt_ = 0;
    ShowNotice({NoticeKind::Failed, serverLabel_, ToU16(FromServerText(ended.message)), 0, 0});
}

void ViewerWindow::ScheduleReconnect() {
    ++attempt_;
    // The countdown works towards a fixed time and does not count ticks, so late or merged timer
    // messages cannot stretch it. With a delay of 5 seconds the next attempt is due 5000 ms from
    // now. attempt_ is raised first, as the delay depends on it.
    reconnectAt_ = ::GetTickCount64() + static_cast<ULONGLONG>(ReconnectDelaySeconds(attempt_)) * 1000;
    ::SetTimer(Hwnd(), kReconnectTimer, kReconnectTickMs, nullptr);
    // Shows the countdown at once and not only after the first 250 ms.
    OnReconnectTick();
}

void ViewerWindow::OnReconnectTick() {
    const int left = SecondsLeft(::GetTickCount64(), reconnectAt_);
    if (left == 0) {
        StartConnection();
        return;
    }
    ShowNotice({NoticeKind::WaitingToRetry, serverLabel_, {}, attempt_, left});
}

std::wstring ViewerWindow::FirstTitle() const {
    return (options_.server.empty() ? std::wstring(L"VNC") : ToWide(options_.server)) + L" - vncviewer";
}

bool ViewerWindow::NoticeHasButton() const { return !NoticeFor(notice_).button.empty(); }

// Pressed during the countdown, the button leaves attempt_ as it is, so that another failure goes
// on with the next delay of the schedule. After a final failure the count starts again from 0.
void ViewerWindow::PressNoticeButton() {
    if (notice_.kind == NoticeKind::Failed) attempt_ = 0;  // a new start, not an attempt of the schedule
    StartConnection();
}

void ViewerWindow::ShowNotice(NoticeState state) {
    // Compares the texts and not the states: the countdown comes here four times a second, but its
    // text changes only with the seconds, so the other calls cause no repaint. notice_ is replaced
    // either way.
    const bool changed = NoticeFor(state).text != NoticeFor(notice_).text;
    notice_ = std::move(state);
    if (!changed) return;
    // The caption says it too, where there is one to see (without the countdown).
    switch (notice_.kind) {
        case NoticeKind::Failed:
        case NoticeKind::Impossible: ::SetWindowTextW(Hwnd(), (L"vncviewer: " + ToWide(notice_.reason)).c_str()); break;
        case NoticeKind::WaitingToRetry:
        case NoticeKind::Reconnecting:
            ::SetWindowTextW(Hwnd(), (L"vncviewer: The connection to " + ToWide(notice_.server) + L" was lost.").c_str());
            break;
        case NoticeKind::Connecting: ::SetWindowTextW(Hwnd(), FirstTitle().c_str()); break;
        // The caption stays as it is, since OnFirstStatus sets it from the desktop's name.
        case NoticeKind::None: break;
    }
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

template <class Use>
void ViewerWindow::WithPicture(Use&& use) {
    // The connection's picture is lent only for the length of the call, so `use` must draw or copy
    // it there and must not keep the pointer. It must also accept null, as lastPicture_ is empty
    // until a connection that drew something has ended.
    if (connection_ && status_.pictureArrived) {
        connection_->WithFramebuffer(use);
    } else {
        use(lastPicture_.get());
    }
}

void ViewerWindow::OnStatus() {
    if (!connection_) return;
    // Works from the difference between status_ and the fresh status, so a message that brings
    // nothing new repeats none of the one-time steps below. AnswerScreenCount relies on this when
    // it calls here directly and the queued message follows.
    const LinkStatus fresh = connection_->Status();
    if (fresh.state == LinkState::Failed) {
        OnConnectionEnded(fresh);
        return;
    }
    // Until the new connection has its desktop, the last one's size stays:
    // the layout, the picture and the host's aspect with it.
    if (fresh.state != LinkState::Connected) return;
    // Both are read before status_ is overwritten; they mark the steps that happen once per
    // connection.
    const bool wasConnected = status_.state == LinkState::Connected;
    const bool pictureWasThere = status_.pictureArrived;
    status_ = fresh;
    if (status_.pictureArrived && !pictureWasThere) {
        // The count is cleared by the first picture and not by the mere connection, so a server
        // that accepts and then drops the session before drawing does not restart the schedule
        // each time.
        attempt_ = 0;
        lastPicture_.reset();
        ShowNotice({});
    }
    if (!wasConnected) OnFirstStatus();
    Relayout();
    AnswerAspect(false);
    // The server says whether it can resize with its first update. Later
    // changes of its size are its own (or another viewer's): not answered.
    if (status_.pictureArrived && !pictureWasThere) ScheduleRemoteResize();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

void ViewerWindow::OnFirstStatus() {
    const std::wstring name = FromServerText(status_.desktopName);
    const std::wstring warning = FromServerText(status_.securityWarning);
    ::SetWindowTextW(Hwnd(), ((name.empty() ? ToWide(options_.server) : name) + L" - vncviewer" +
                              (warning.empty() ? L"" : L" - " + warning))
                                 .c_str());
    // A window of its own takes the desktop's size (within the work
    // area); an embedded one is sized by its host.
    const bool topLevel = ::GetAncestor(Hwnd(), GA_PARENT) == ::GetDesktopWindow();
    // Done once per window, so that a reconnection does not undo a size the user has chosen since.
    if (topLevel && !sizedToDesktop_ && status_.width > 0 && status_.height > 0) {
        sizedToDesktop_ = true;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ::GetMonitorInfoW(::MonitorFromWindow(Hwnd(), MONITOR_DEFAULTTONEAREST), &monitor);
        const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(Hwnd(), GWL_STYLE));
        // Adjusting an empty rectangle leaves the bare frame. If it becomes {-8, -31, 8, 8}, the
        // frame adds 16 pixels to the width and 39 to the height.
        RECT frame{0, 0, 0, 0};
        ::AdjustWindowRectExForDpi(&frame, style, FALSE, 0, ::GetDpiForWindow(Hwnd()));
        const int maxWidth = (monitor.rcWork.right - monitor.rcWork.left) - (frame.right - frame.left);
        const int maxHeight = (monitor.rcWork.bottom - monitor.rcWork.top) - (frame.bottom - frame.top);
        // Scaling is asked for only when the desktop is too large in at least one direction. With
        // room for 1904 x 1000, a 1280 x 720 desktop keeps its size, while 2560 x 1440 is fitted
        // into the room.
        const ViewLayout fitted = LayOut({0, 0, status_.width, status_.height}, maxWidth, maxHeight,
                                         status_.width > maxWidth || status_.height > maxHeight);
        ::SetWindowPos(Hwnd(), nullptr, 0, 0, fitted.target.width + (frame.right - frame.left),
                       fitted.target.height + (frame.bottom - frame.top), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void ViewerWindow::OnBell() {
    // Taken before the gate decides, so that a bell the gate turns away is not left waiting in the
    // connection.
    if (connection_) connection_->TakeBell();
    if (!bell_.Admit(std::chrono::steady_clock::now())) return;
    // Embedded, the window to flash is the host's: its caption and its
    // taskbar button are what the user sees.
    FLASHWINFO flash{sizeof flash, ::GetAncestor(Hwnd(), GA_ROOT), FLASHW_ALL, 1, 0};
    ::FlashWindowEx(&flash);
    // A manager shows its sessions as tabs, which a flashing caption does
    // not single out (and under Wine 8 flashing another process's window
    // does nothing): the host panel is told, so that its tab can show it.
    const bool embedded = ::GetAncestor(Hwnd(), GA_PARENT) != ::GetDesktopWindow();
    if (embedded && host_ && ::IsWindow(host_)) RingHost(host_, Hwnd());
}

void ViewerWindow::OnResizeSettled() {
    if (!connection_ || status_.state != LinkState::Connected) return;
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height. Without
    // a result there is nothing to ask of the server.
    const std::optional<DesktopSize> due = remoteResize_.Due(settingsValues_.resizeRemote, connection_->CanResizeDesktop(),
                                                              {client.right, client.bottom}, {status_.width, status_.height});
    if (due) connection_->RequestDesktopSize(due->width, due->height);
}

void ViewerWindow::OnDesktopSizeAnswers() {
    if (!connection_) return;
    for (int status : connection_->TakeDesktopSizeAnswers()) {
        if (const std::optional<std::string> refusal = remoteResize_.OnAnswer(status)) Say(FromServerText(*refusal));
    }
}

void ViewerWindow::OnDamage() {
    if (!connection_) return;
    // The change comes in desktop pixels and is converted through layout_, so only the part of the
    // window that shows it is repainted. An empty result needs no paint at all.
    const rfb::Rect changed = connection_->TakeDamage();
    const rfb::Rect area = FramebufferToWindow(layout_, changed);
    if (area.Empty()) return;
    // RECT holds edges, not sizes, with right and bottom exclusive: x 10 and width 20 give left 10
    // and right 30.
    const RECT rect{area.x, area.y, area.x + area.width, area.y + area.height};
    ::InvalidateRect(Hwnd(), &rect, FALSE);
}

void ViewerWindow::OnCutText() {
    if (!connection_) return;
    // Both kinds are taken even with the clipboard option off, so that they do not pile up in the
    // connection.
    const std::vector<std::u16string> texts = connection_->TakeCutTexts();
    const std::optional<std::size_t> tooLong = connection_->TakeTooLongCutText();
    if (!options_.clipboard) return;
    if (tooLong) {
        // Otherwise the user would paste an older text and not know why.
        const auto megabytes = [](std::size_t bytes) { return std::to_wstring((bytes + (1 << 20) - 1) >> 20); };
        Say(L"A clipboard text from the server (" + megabytes(*tooLong) + L" MB) was too long to copy; the limit is " +
            megabytes(rfb::SessionOptions{}.maxCutText) + L" MB.");
    }
    if (texts.empty()) return;
    // Only the newest text matters, as each one would replace the one before it on the clipboard.
    clipboard_.FromServer(Hwnd(), texts.back());
}

void ViewerWindow::OnClipboardChanged() {
    // A change that may not go out now is not sent from here; OnSetFocus asks clipboardFocus_
    // again when the window regains the focus.
    if (clipboardFocus_.LocalChanged()) SendLocalClipboard();
}

void ViewerWindow::SendLocalClipboard() {
    if (!connection_ || !options_.clipboard || settingsValues_.viewOnly) return;
    if (const std::optional<std::u16string> text = clipboard_.ToServer(Hwnd())) connection_->SendClipboard(*text);
}

void ViewerWindow::OnCursor() {
    if (!connection_) return;
    const std::optional<rfb::CursorShape> shape = connection_->TakeCursor();
    // The shape is taken from the connection in every mode but used only in Local.
    if (!shape || options_.cursor != CursorMode::Local) return;
    cursor_.SetShape(*shape);
    cursor_.ShowIfOver(Hwnd());
}

bool ViewerWindow::OnSetCursor(LPARAM hitTest) {
    // Over the caption and borders the default procedure chooses the cursor, such as the sizing
    // arrows. The low word holds the hit-test code.
    if (LOWORD(hitTest) != HTCLIENT) return false;
    ::SetCursor(cursor_.Current());
    return true;
}

// ---- picture -------------------------------------------------------------

rfb::Rect ViewerWindow::ShownArea() const {
    // An empty area stands for "no desktop known yet": CurrentAspect then falls back on the local
    // screen.
    if (status_.width <= 0 || status_.height <= 0) return {};
    if (!screenIndex_) return {0, 0, status_.width, status_.height};
    return rfb::ScreenArea(status_.screens, *screenIndex_, status_.width, status_.height);
}

void ViewerWindow::Relayout() {
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    // Drawing, damage and mouse positions all go through this one layout, so a click is measured
    // against the same placement the picture was drawn with.
    layout_ = LayOut(ShownArea(), client.right, client.bottom, settingsValues_.scale);
}

void ViewerWindow::OnSize() {
    Relayout();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
    ScheduleRemoteResize();
}

void ViewerWindow::ScheduleRemoteResize() {
    // While the window is being resized, each change starts the wait again.
    if (settingsValues_.resizeRemote) {
        ::SetTimer(Hwnd(), kResizeSettledTimer, static_cast<UINT>(RemoteResize::kSettle.count()), nullptr);
    }
}

void ViewerWindow::OnPaint() {
    PaintWindow(Hwnd(), wineFrame_.get(), [this](HDC dc, const RECT& client) { Render(dc, client); });
}

void ViewerWindow::Render(HDC dc, const RECT& client) {
    // Stays false when the layout is empty or DrawPicture finds nothing to draw; FillBackground
    // then blackens the whole client area. Either way no pixel is left unpainted, which the
    // WM_ERASEBKGND answer depends on.
    bool drew = false;
    if (!layout_.target.Empty()) {
        WithPicture([&](DibFramebuffer* framebuffer) { drew = DrawPicture(dc, framebuffer, layout_); });
    }
    FillBackground(dc, client, layout_.target, drew);
    // 96 DPI is the unscaled size: at 144 DPI the margin is 12 * 144 / 96 = 18 pixels.
    const int margin = MulDiv(12, static_cast<int>(::GetDpiForWindow(Hwnd())), 96);
    // Keeps the rectangle as drawn, so that OnNoticeButtonMouse tests clicks against what the user
    // sees.
    noticeButton_ = DrawTexts(dc, client, margin, NoticeFor(notice_), statusLine_);
}

void ViewerWindow::Say(const std::wstring& text) {
    // Setting a timer whose ID is already running restarts it, so a line that replaces another
    // still gets its full 8 seconds.
    statusLine_ = text;
    ::SetTimer(Hwnd(), kStatusLineTimer, kStatusLineMs, nullptr);
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

void ViewerWindow::SetError(const std::wstring& text) {
    statusLine_.clear();
    ShowNotice({NoticeKind::Impossible, serverLabel_, ToU16(text), 0, 0});
}

// ---- the hosting contract -------------------------------------------------

std::int32_t ViewerWindow::CurrentAspect() const {
    const rfb::Rect area = ShownArea();
    if (!area.Empty()) return AspectTimes100(area.width, area.height);
    // Not connected yet: the local screen's shape is the likeliest guess.
    return AspectTimes100(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
}

void ViewerWindow::AnswerAspect(bool always) {
    // The host is another window that can go away at any time, so its handle is checked before
    // each use.
    if (!host_ || !::IsWindow(host_)) return;
    const std::int32_t aspect = CurrentAspect();
    // With `always` the host has asked and gets its answer even when nothing changed. Otherwise
    // only a new value is sent; aspectSent_ starts at 0, which no valid aspect equals, so the
    // first one goes out.
    if (aspect <= 0 || (!always && aspect == aspectSent_)) return;
    aspectSent_ = aspect;
    SendToHost(host_, Hwnd(), HostRequestKind::Aspect, aspect);
}

void ViewerWindow::AnswerScreenCount() {
    if (!host_ || !::IsWindow(host_)) return;
    // A connection under way reports its screens with its first update:
    // wait for that a little, as the host reads the answer at once.
    if (connection_ && !connection_->WaitUntilSettled(0)) {
        connection_->WaitUntilSettled(kScreenCountWaitMs);
        // The status message cannot be dispatched while this method runs, so the fresh status is
        // fetched directly; the count below reads status_.
        OnStatus();
    }
    // A connected server that lists no screens still counts as one, and so does a session that is
    // not connected.
    const std::int32_t count = status_.state == LinkState::Connected
                                   ? static_cast<std::int32_t>(std::max<std::size_t>(1, status_.screens.size()))
                                   : 1;
    SendToHost(host_, Hwnd(), HostRequestKind::ScreenCount, count);
}

// False means the message is not part of the hosting contract. A request that is recognised
// returns true even when it cannot be carried out.
bool ViewerWindow::OnCopyData(HWND sender, const COPYDATASTRUCT* data) {
    const std::optional<HostRequest> request = ReadHostRequest(data);
    if (!request) return false;
    switch (request->kind) {
        case HostRequestKind::Aspect:
        case HostRequestKind::ScreenCount: {
            HWND host = AnswerWindow(*request, sender);
            if (!host) return true;
            // Remembered beyond this request: later changes of the aspect are sent to the same
            // window unasked.
            host_ = host;
            if (request->kind == HostRequestKind::Aspect) {
                AnswerAspect(true);
            } else {
                AnswerScreenCount();
            }
            return true;
        }
        case HostRequestKind::ShowScreen: {
            // A missing or unusable choice leaves the current screen in place. A valid one can
            // change the shape shown, which is why the aspect is offered to the host again below.
            const std::optional<std::size_t> index = request->value ? ScreenIndexForChoice(*request->value) : std::nullopt;
            if (!index) return true;
            screenIndex_ = index;
            Relayout();
            AnswerAspect(false);
            ::InvalidateRect(Hwnd(), nullptr, FALSE);
            return true;
        }
    }
    return false;
}

bool ViewerWindow::OnSysCommand(WPARAM command) {
    switch (command) {
        case kCommandCtrlAltDel: SendCtrlAltDel(); return true;
        case kCommandSettings: ShowSettings(); return true;
        case kCommandSnapshot: TakeSnapshot(); return true;
        case kCommandFileTransfer:
            Say(L"File transfer is not available: the server offers neither file transfer nor chat over standard RFB.");
            return true;
        case kCommandChat:
            Say(L"Chat is not available: the server offers neither file transfer nor chat over standard RFB.");
            return true;
        // The window's own system commands, such as closing, moving and sizing, have to reach the
        // default procedure.
        default: return false;
    }
}

void ViewerWindow::SendCtrlAltDel() {
    if (!connection_ || status_.state != LinkState::Connected) return;
    if (settingsValues_.viewOnly) {
        Say(L"View only: Ctrl-Alt-Del was not sent.");
        return;
    }
    // The modifiers go down first and come up last, so that the server sees Delete pressed and
    // released while both are held.
    for (std::uint32_t key : {keysym::kControlLeft, keysym::kAltLeft, keysym::kDelete}) connection_->SendKey(key, true);
    for (std::uint32_t key : {keysym::kDelete, keysym::kAltLeft, keysym::kControlLeft}) connection_->SendKey(key, false);
}

void ViewerWindow::TakeSnapshot() {
    // Only the copy is made inside WithPicture; the file is written afterwards, so the
    // connection's picture is not tied up by the disk. After a lost connection the copy comes from
    // lastPicture_.
    SnapshotPicture picture;
    WithPicture([&](DibFramebuffer* framebuffer) { picture = CopyPicture(framebuffer); });
    Say(SaveSnapshot(picture, className_));
}

void ViewerWindow::ShowSettings() {
    settings_.Show(Hwnd(), settingsValues_, [this](const ViewerSettings& chosen) { ApplySettings(chosen); });
}

// The old values are compared with the new ones before they are overwritten, since three of the
// steps below depend on what changed.
void ViewerWindow::ApplySettings(const ViewerSettings& chosen) {
    const bool encodingChanged = chosen.encoding != settingsValues_.encoding || chosen.jpegQuality != settingsValues_.jpegQuality;
    // Held keys are released while input still goes out: once view only is set, OnKey drops the
    // key-up messages, and the server would keep those keys pressed.
    if (chosen.viewOnly && !settingsValues_.viewOnly) keys_.ReleaseAll(connection_.get());
    const bool resizeTurnedOn = chosen.resizeRemote && !settingsValues_.resizeRemote;
    settingsValues_ = chosen;
    // Turning the setting on changes no window size, so no timer would start; the request is
    // considered at once.
    if (resizeTurnedOn) {
        remoteResize_.Reset();
        OnResizeSettled();
    }
    // Without a connection there is nothing to tell, as StartConnection reads the new values from
    // settingsValues_.
    if (encodingChanged && connection_) {
        connection_->ChangeEncodings(Utf16ToUtf8(ToU16(chosen.encoding)), chosen.jpegQuality,
                                     options_.cursor != CursorMode::InPicture);
    }
    Relayout();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

// ---- input ------------------------------------------------------------------

void ViewerWindow::OnKey(WPARAM virtualKey, LPARAM flags, bool down) {
    // Checked before the connection and view only, because the button has to work without a
    // connection and in a session that sends no input.
    if (down && virtualKey == VK_RETURN && NoticeHasButton()) {
        PressNoticeButton();
        return;
    }
    if (!connection_ || settingsValues_.viewOnly) return;
    keys_.OnKey(*connection_, virtualKey, flags, down, options_.japaneseKeyboard);
}

void ViewerWindow::OnSetFocus() {
    if (clipboardFocus_.FocusGained()) SendLocalClipboard();
}

void ViewerWindow::OnKillFocus() {
    clipboardFocus_.FocusLost();
    // Once the focus is gone, the key-up messages go to another window, so whatever is held is
    // released now.
    keys_.ReleaseAll(connection_.get());
}

// When another window takes the capture, the button-up may never arrive here. The window's own
// ReleaseCapture leads here as well.
void ViewerWindow::OnCaptureChanged() { pointer_.Forget(); }

// A click on the notice's button: true when the message was the button's.
bool ViewerWindow::OnNoticeButtonMouse(UINT message, LPARAM lParam) {
    if ((message != WM_LBUTTONDOWN && message != WM_LBUTTONUP) || !NoticeHasButton()) return false;
    // These macros keep the sign. With the mouse captured, a position left of or above the client
    // area is negative, and LOWORD would turn -1 into 65535.
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!::PtInRect(&noticeButton_, at)) return false;
    // The press only takes the focus and the release acts. Both return true, so neither reaches
    // the server.
    if (message == WM_LBUTTONDOWN) {
        ::SetFocus(Hwnd());  // so that Enter reaches it as well
    } else {
        PressNoticeButton();
    }
    return true;
}

void ViewerWindow::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    if (OnNoticeButtonMouse(message, lParam)) return;
    // Comes before the checks below, so that a click gives the focus to a view-only or unconnected
    // window too. The capture keeps a drag coming in after it leaves the window.
    if (IsButtonDown(message)) {
        ::SetFocus(Hwnd());
        ::SetCapture(Hwnd());
    }
    if (!connection_ || settingsValues_.viewOnly || status_.state != LinkState::Connected) {
        // pointer_ does not see this button-up, so the capture taken at the press is given back
        // here.
        if (IsButtonUp(message)) ::ReleaseCapture();
        return;
    }
    pointer_.OnMouse(*connection_, Hwnd(), layout_, message, wParam, lParam);
}

}  // namespace viewer
