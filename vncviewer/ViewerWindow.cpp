#include "vncviewer/ViewerWindow.h"

#include <shlobj.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/Utf.h"
#include "common/WinString.h"
#include "common/WineFrameFormat.h"
#include "vncviewer/ClipboardText.h"
#include "vncviewer/KeyMapping.h"
#include "vncviewer/PictureScaler.h"
#include "vncviewer/SnapshotName.h"
#include "vncviewer/ViewerMessages.h"
#include "vncviewer/WicImaging.h"

namespace viewer {
namespace {

constexpr UINT_PTR kStatusLineTimer = 1;
constexpr UINT kStatusLineMs = 8000;
constexpr UINT_PTR kReconnectTimer = 2;
constexpr UINT kReconnectTickMs = 250;  // the countdown is redrawn as its seconds change
constexpr UINT kHostAnswerTimeoutMs = 3000;
constexpr DWORD kScreenCountWaitMs = 3000;
constexpr std::uint8_t kWheelUp = 1 << 3;
constexpr std::uint8_t kWheelDown = 1 << 4;
constexpr std::uint8_t kWheelLeft = 1 << 5;
constexpr std::uint8_t kWheelRight = 1 << 6;

// Server texts are UTF-8 more often than not; Latin-1 otherwise.
std::wstring FromServerText(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size > 0) {
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
        return wide;
    }
    std::wstring wide;
    for (char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

std::wstring EnvironmentVariable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// A cursor from a shape; transparent pixels are also masked, so the shape
// shows right where alpha is not used.
HCURSOR MakeCursor(const rfb::CursorShape& shape) {
    if (shape.width <= 0 || shape.height <= 0) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = shape.width;
    header.bV5Height = -shape.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00ff0000;
    header.bV5GreenMask = 0x0000ff00;
    header.bV5BlueMask = 0x000000ff;
    header.bV5AlphaMask = 0xff000000;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP colour = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    if (!colour) return nullptr;
    const int maskStride = ((shape.width + 15) / 16) * 2;  // monochrome rows are WORD-aligned
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * static_cast<std::size_t>(shape.height), 0);
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            const std::uint32_t pixel = shape.pixels[static_cast<std::size_t>(y) * shape.width + x];
            const bool opaque = (pixel >> 24) != 0;
            out[static_cast<std::size_t>(y) * shape.width + x] = opaque ? pixel : 0;
            if (!opaque) mask[static_cast<std::size_t>(y) * maskStride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    HBITMAP maskBitmap = ::CreateBitmap(shape.width, shape.height, 1, 1, mask.data());
    ICONINFO info{};
    info.fIcon = FALSE;
    info.xHotspot = static_cast<DWORD>(shape.hotX);
    info.yHotspot = static_cast<DWORD>(shape.hotY);
    info.hbmMask = maskBitmap;
    info.hbmColor = colour;
    HCURSOR cursor = maskBitmap ? ::CreateIconIndirect(&info) : nullptr;
    if (maskBitmap) ::DeleteObject(maskBitmap);
    ::DeleteObject(colour);
    return cursor;
}

// A small dot: where the pointer is while the server draws the cursor itself.
HCURSOR MakeDotCursor() {
    rfb::CursorShape dot;
    dot.width = 5;
    dot.height = 5;
    dot.hotX = 2;
    dot.hotY = 2;
    dot.pixels.assign(25, 0xffffffffu);
    for (int y = 1; y <= 3; ++y) {
        for (int x = 1; x <= 3; ++x) dot.pixels[static_cast<std::size_t>(y) * 5 + x] = 0xff000000u;
    }
    for (int corner : {0, 4, 20, 24}) dot.pixels[static_cast<std::size_t>(corner)] = 0;
    return MakeCursor(dot);
}

// The scaled picture where `dc` may draw (a partial paint is clipped to what
// changed): every pixel as a full paint makes it (vncviewer/PictureScaler.h).
void DrawScaled(HDC dc, const rfb::PixelBuffer& frame, const ViewLayout& layout) {
    const rfb::Rect& target = layout.target;
    RECT area{target.x, target.y, target.x + target.width, target.y + target.height};
    RECT clip{};
    const int clipKind = ::GetClipBox(dc, &clip);
    if (clipKind == NULLREGION || (clipKind != ERROR && !::IntersectRect(&area, &area, &clip))) return;
    const rfb::Rect part{area.left, area.top, area.right - area.left, area.bottom - area.top};
    if (part.Empty()) return;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height));
    if (!ScalePicture(frame, layout, part, pixels.data(), static_cast<std::size_t>(part.width))) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = part.width;
    info.bmiHeader.biHeight = -part.height;  // top-down, as the rows were written
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::StretchDIBits(dc, part.x, part.y, part.width, part.height, 0, 0, part.width, part.height, pixels.data(), &info,
                    DIB_RGB_COLORS, SRCCOPY);
}

std::string PasswordBytes(const std::u16string& password) {
    // Latin-1 where it reaches, as other viewers send it; UTF-8 beyond.
    const bool latin1 = std::all_of(password.begin(), password.end(), [](char16_t c) { return c <= 0xFF; });
    if (!latin1) return Utf16ToUtf8(password);
    std::string bytes;
    for (char16_t c : password) bytes += static_cast<char>(static_cast<unsigned char>(c));
    return bytes;
}

}  // namespace

ViewerWindow::ViewerWindow(ViewerOptions options) : options_(std::move(options)) {
    className_ = options_.className.empty() ? std::wstring(L"VNCviewer") : ToWide(options_.className);
    settingsValues_.encoding = options_.encoding.empty() ? std::wstring(L"Auto") : ToWide(options_.encoding);
    settingsValues_.jpegQuality = options_.jpegQuality;
    settingsValues_.viewOnly = options_.viewOnly;
    settingsValues_.scale = true;
    dotCursor_ = MakeDotCursor();
    if (RunningUnderWine()) wineFrame_ = std::make_unique<WineFrame>();
}

ViewerWindow::~ViewerWindow() {
    if (connection_) connection_->Stop();
    if (window_) ::DestroyWindow(window_);
    if (remoteCursor_) ::DestroyCursor(remoteCursor_);
    if (dotCursor_) ::DestroyCursor(dotCursor_);
}

bool ViewerWindow::Create(int showCommand) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &ViewerWindow::Procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    // The program's icon, resource 1 of res/vncviewer.rc.
    windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
    if (!windowClass.hIcon) windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.lpszClassName = className_.c_str();
    if (!::RegisterClassExW(&windowClass)) return false;
    window_ = ::CreateWindowExW(0, className_.c_str(), FirstTitle().c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                1024, 768, nullptr, nullptr, windowClass.hInstance, this);
    if (!window_) return false;
    if (options_.clipboard) ::AddClipboardFormatListener(window_);
    // Connecting first: the first paint already says so.
    StartConnection();
    ::ShowWindow(window_, showCommand);
    ::UpdateWindow(window_);
    return true;
}

void ViewerWindow::StartConnection() {
    if (options_.encryptionPlugin && !RequiresOwnTls(options_)) {
        SetError(L"This session asks for the encryption plug-in \"" + ToWide(options_.encryptionPluginName) +
                 L"\". This viewer supports no encryption plug-ins, so it does not connect: it will not send the "
                 L"session unencrypted when encryption was asked for.");
        return;
    }
    const std::u16string& target = options_.useRepeater ? options_.repeater : options_.server;
    const std::optional<ServerAddress> address = ParseServerAddress(target);
    if (!address) {
        SetError(target.empty() ? std::wstring(L"No server was given to connect to.")
                                : L"\"" + ToWide(target) + L"\" is no server address (host, host:display or host::port).");
        return;
    }
    ConnectionSettings settings;
    settings.address = *address;
    if (options_.useRepeater) {
        settings.repeaterId = RepeaterIdBlock(options_.repeaterId);
        if (!settings.repeaterId) {
            SetError(L"\"" + ToWide(options_.repeaterId) + L"\" is no repeater ID: the repeater needs a number.");
            return;
        }
    }
    if (options_.password) settings.password = PasswordBytes(*options_.password);
    if (!options_.user.empty()) settings.user = Utf16ToUtf8(options_.user);
    settings.requireEncryption = RequiresOwnTls(options_);
    settings.encoderName = Utf16ToUtf8(ToU16(settingsValues_.encoding));
    settings.jpegQuality = settingsValues_.jpegQuality;
    settings.cursorShape = options_.cursor != CursorMode::InPicture;
    settings.clipboard = options_.clipboard;
    serverLabel_ = ToU16(FromServerText(address->host) + L":" + std::to_wstring(address->port) +
                         (options_.useRepeater ? L" (repeater, ID " + ToWide(options_.repeaterId) + L")" : L""));
    // The engine keeps protocol state: every attempt starts from nothing.
    ::KillTimer(window_, kReconnectTimer);
    pressedKeys_.clear();
    buttons_ = 0;
    status_.state = LinkState::Connecting;
    status_.pictureArrived = false;
    if (attempt_ > 0) {
        ShowNotice({NoticeKind::Reconnecting, serverLabel_, {}, attempt_, 0});
    } else {
        ShowNotice({NoticeKind::Connecting, serverLabel_, {}, 0, 0});
    }
    connection_ = std::make_unique<Connection>(window_, std::move(settings));
    connection_->Start();
}

void ViewerWindow::OnConnectionEnded(const LinkStatus& ended) {
    const bool reconnecting = attempt_ > 0;
    connection_->Stop();
    // The last picture stays in view behind the notice.
    std::shared_ptr<DibFramebuffer> picture = connection_->TakeFramebuffer();
    if (picture && ended.pictureArrived) lastPicture_ = std::move(picture);
    connection_.reset();
    status_.state = LinkState::Failed;
    status_.message = ended.message;
    status_.pictureArrived = false;
    pressedKeys_.clear();
    buttons_ = 0;
    if (ReconnectsByItself(ended.failure, ended.wasRunning, reconnecting)) {
        ScheduleReconnect();
        return;
    }
    attempt_ = 0;
    ShowNotice({NoticeKind::Failed, serverLabel_, ToU16(FromServerText(ended.message)), 0, 0});
}

void ViewerWindow::ScheduleReconnect() {
    ++attempt_;
    reconnectAt_ = ::GetTickCount64() + static_cast<ULONGLONG>(ReconnectDelaySeconds(attempt_)) * 1000;
    ::SetTimer(window_, kReconnectTimer, kReconnectTickMs, nullptr);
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

void ViewerWindow::PressNoticeButton() {
    if (notice_.kind == NoticeKind::Failed) attempt_ = 0;  // a new start, not an attempt of the schedule
    StartConnection();
}

void ViewerWindow::ShowNotice(NoticeState state) {
    const bool changed = NoticeFor(state).text != NoticeFor(notice_).text;
    notice_ = std::move(state);
    if (!changed) return;
    // The caption says it too, where there is one to see (without the countdown).
    switch (notice_.kind) {
        case NoticeKind::Failed:
        case NoticeKind::Impossible: ::SetWindowTextW(window_, (L"vncviewer: " + ToWide(notice_.reason)).c_str()); break;
        case NoticeKind::WaitingToRetry:
        case NoticeKind::Reconnecting:
            ::SetWindowTextW(window_, (L"vncviewer: The connection to " + ToWide(notice_.server) + L" was lost.").c_str());
            break;
        case NoticeKind::Connecting: ::SetWindowTextW(window_, FirstTitle().c_str()); break;
        case NoticeKind::None: break;
    }
    ::InvalidateRect(window_, nullptr, FALSE);
}

template <class Use>
void ViewerWindow::WithPicture(Use&& use) {
    if (connection_ && status_.pictureArrived) {
        connection_->WithFramebuffer(use);
    } else {
        use(lastPicture_.get());
    }
}

LRESULT CALLBACK ViewerWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<ViewerWindow*>(create->lpCreateParams);
        self->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ViewerWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
    try {
        return self->Handle(message, wParam, lParam);
    } catch (...) {
        // Nothing escapes into the system's dispatcher.
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT ViewerWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: Paint(); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SIZE: Relayout(); ::InvalidateRect(window_, nullptr, FALSE); return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(CurrentCursor());
                return TRUE;
            }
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
        case WM_KILLFOCUS: ReleaseAllKeys(); return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL: OnMouse(message, wParam, lParam); return 0;
        case WM_CAPTURECHANGED: buttons_ = 0; return 0;
        case WM_CLIPBOARDUPDATE: OnClipboardChanged(); return 0;
        case WM_TIMER:
            if (wParam == kStatusLineTimer) {
                ::KillTimer(window_, kStatusLineTimer);
                statusLine_.clear();
                ::InvalidateRect(window_, nullptr, FALSE);
            } else if (wParam == kReconnectTimer) {
                OnReconnectTick();
            }
            return 0;
        case kMsgStatus: OnStatus(); return 0;
        case kMsgDamage: OnDamage(); return 0;
        case kMsgCutText: OnCutText(); return 0;
        case kMsgCursor: OnCursor(); return 0;
        case WM_DESTROY:
            if (connection_) connection_->Stop();
            if (options_.clipboard) ::RemoveClipboardFormatListener(window_);
            settings_.Close();
            ::PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            window_ = nullptr;
            break;
        default: break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

// ---- connection events -------------------------------------------------

void ViewerWindow::OnStatus() {
    if (!connection_) return;
    const LinkStatus fresh = connection_->Status();
    if (fresh.state == LinkState::Failed) {
        OnConnectionEnded(fresh);
        return;
    }
    // Until the new connection has its desktop, the last one's size stays:
    // the layout, the picture and the host's aspect with it.
    if (fresh.state != LinkState::Connected) return;
    const bool wasConnected = status_.state == LinkState::Connected;
    const bool pictureWasThere = status_.pictureArrived;
    status_ = fresh;
    if (status_.pictureArrived && !pictureWasThere) {
        attempt_ = 0;
        lastPicture_.reset();
        ShowNotice({});
    }
    if (!wasConnected) {
        const std::wstring name = FromServerText(status_.desktopName);
        const std::wstring warning = FromServerText(status_.securityWarning);
        ::SetWindowTextW(window_, ((name.empty() ? ToWide(options_.server) : name) + L" - vncviewer" +
                                   (warning.empty() ? L"" : L" - " + warning)).c_str());
        // A window of its own takes the desktop's size (within the work
        // area); an embedded one is sized by its host.
        const bool topLevel = ::GetAncestor(window_, GA_PARENT) == ::GetDesktopWindow();
        if (topLevel && !sizedToDesktop_ && status_.width > 0 && status_.height > 0) {
            sizedToDesktop_ = true;
            MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
            ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
            const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
            RECT frame{0, 0, 0, 0};
            ::AdjustWindowRectExForDpi(&frame, style, FALSE, 0, ::GetDpiForWindow(window_));
            const int maxWidth = (monitor.rcWork.right - monitor.rcWork.left) - (frame.right - frame.left);
            const int maxHeight = (monitor.rcWork.bottom - monitor.rcWork.top) - (frame.bottom - frame.top);
            const ViewLayout fitted = LayOut({0, 0, status_.width, status_.height}, maxWidth, maxHeight,
                                             status_.width > maxWidth || status_.height > maxHeight);
            ::SetWindowPos(window_, nullptr, 0, 0, fitted.target.width + (frame.right - frame.left),
                           fitted.target.height + (frame.bottom - frame.top), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    Relayout();
    AnswerAspect(false);
    ::InvalidateRect(window_, nullptr, FALSE);
}

void ViewerWindow::OnDamage() {
    if (!connection_) return;
    const rfb::Rect changed = connection_->TakeDamage();
    const rfb::Rect area = FramebufferToWindow(layout_, changed);
    if (area.Empty()) return;
    const RECT rect{area.x, area.y, area.x + area.width, area.y + area.height};
    ::InvalidateRect(window_, &rect, FALSE);
}

void ViewerWindow::OnCutText() {
    if (!connection_) return;
    const std::vector<std::u16string> texts = connection_->TakeCutTexts();
    if (texts.empty() || !options_.clipboard) return;
    const std::u16string& wide = texts.back();
    lastClipboard_ = wide;
    if (!::OpenClipboard(window_)) return;
    ::EmptyClipboard();
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(char16_t));
    if (memory) {
        if (void* target = ::GlobalLock(memory)) {
            std::memcpy(target, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
            ::GlobalUnlock(memory);
            if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

void ViewerWindow::OnClipboardChanged() {
    if (!connection_ || !options_.clipboard || settingsValues_.viewOnly) return;
    if (::GetClipboardOwner() == window_) return;  // our own copy of the server's text
    std::u16string text;
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
        opened = ::OpenClipboard(window_) != FALSE;
        if (!opened) ::Sleep(20);
    }
    if (!opened) return;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const char16_t*>(::GlobalLock(data))) {
            const std::size_t limit = ::GlobalSize(data) / sizeof(char16_t);
            text.assign(chars, std::find(chars, chars + limit, u'\0'));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    if (text.empty() || text == lastClipboard_) return;
    lastClipboard_ = text;
    connection_->SendClipboard(text);
}

void ViewerWindow::OnCursor() {
    if (!connection_) return;
    const std::optional<rfb::CursorShape> shape = connection_->TakeCursor();
    if (!shape || options_.cursor != CursorMode::Local) return;
    if (remoteCursor_) ::DestroyCursor(remoteCursor_);
    remoteCursor_ = MakeCursor(*shape);
    remoteCursorHidden_ = shape->width == 0 || shape->height == 0;
    POINT point{};
    RECT client{};
    ::GetCursorPos(&point);
    ::ScreenToClient(window_, &point);
    ::GetClientRect(window_, &client);
    if (::PtInRect(&client, point) && ::WindowFromPoint(point) == window_) ::SetCursor(CurrentCursor());
}

HCURSOR ViewerWindow::CurrentCursor() const {
    switch (options_.cursor) {
        case CursorMode::Local:
            if (remoteCursorHidden_) return nullptr;
            return remoteCursor_ ? remoteCursor_ : ::LoadCursorW(nullptr, IDC_ARROW);
        case CursorMode::InPicture: return dotCursor_ ? dotCursor_ : ::LoadCursorW(nullptr, IDC_ARROW);
        case CursorMode::Hidden: break;
    }
    return ::LoadCursorW(nullptr, IDC_ARROW);
}

// ---- picture -------------------------------------------------------------

rfb::Rect ViewerWindow::ShownArea() const {
    if (status_.width <= 0 || status_.height <= 0) return {};
    if (!screenIndex_) return {0, 0, status_.width, status_.height};
    return rfb::ScreenArea(status_.screens, *screenIndex_, status_.width, status_.height);
}

void ViewerWindow::Relayout() {
    RECT client{};
    ::GetClientRect(window_, &client);
    layout_ = LayOut(ShownArea(), client.right, client.bottom, settingsValues_.scale);
}

void ViewerWindow::Paint() {
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(window_, &paint);
    RECT client{};
    ::GetClientRect(window_, &client);
    HDC canvas = wineFrame_ ? wineFrame_->Canvas(window_, client.right, client.bottom) : nullptr;
    if (!canvas) {
        Render(dc, client);
    } else {
        // Under Wine the client area is painted once, on the shared frame,
        // which goes to the screen and to the host alike.
        const int saved = ::SaveDC(canvas);
        ::IntersectClipRect(canvas, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom);
        Render(canvas, client);
        ::RestoreDC(canvas, saved);
        ::BitBlt(dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
                 paint.rcPaint.bottom - paint.rcPaint.top, canvas, paint.rcPaint.left, paint.rcPaint.top, SRCCOPY);
        wineFrame_->Publish(window_, paint.rcPaint);
    }
    ::EndPaint(window_, &paint);
}

void ViewerWindow::Render(HDC dc, const RECT& client) {
    bool drew = false;
    const rfb::Rect source = layout_.source;
    const rfb::Rect target = layout_.target;
    if (!target.Empty()) {
        WithPicture([&](DibFramebuffer* framebuffer) {
            // The layout may still be of the size before a resize the window
            // has not heard of yet: then draw nothing until it has.
            if (!framebuffer || source.x + source.width > framebuffer->Width() ||
                source.y + source.height > framebuffer->Height()) {
                return;
            }
            if (target.width == source.width && target.height == source.height) {
                HDC memory = ::CreateCompatibleDC(dc);
                HGDIOBJ old = ::SelectObject(memory, framebuffer->Bitmap());
                ::BitBlt(dc, target.x, target.y, target.width, target.height, memory, source.x, source.y, SRCCOPY);
                ::SelectObject(memory, old);
                ::DeleteDC(memory);
            } else {
                DrawScaled(dc, framebuffer->View(), layout_);
            }
            drew = true;
        });
    }
    HBRUSH background = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    if (drew) {
        const RECT bands[] = {
            {0, 0, client.right, target.y},
            {0, target.y + target.height, client.right, client.bottom},
            {0, target.y, target.x, target.y + target.height},
            {target.x + target.width, target.y, client.right, target.y + target.height},
        };
        for (const RECT& band : bands) {
            if (band.right > band.left && band.bottom > band.top) ::FillRect(dc, &band, background);
        }
    } else {
        ::FillRect(dc, &client, background);
    }

    HGDIOBJ oldFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    const int margin = MulDiv(12, static_cast<int>(::GetDpiForWindow(window_)), 96);
    RenderNotice(dc, client, margin);
    if (!statusLine_.empty()) {
        RECT text{margin, 0, std::max<LONG>(client.right - margin, margin * 2), 0};
        ::DrawTextW(dc, statusLine_.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        const int height = text.bottom - text.top;
        RECT band{0, client.bottom - height - margin, client.right, client.bottom};
        HBRUSH panel = ::CreateSolidBrush(RGB(32, 32, 48));
        ::FillRect(dc, &band, panel);
        ::DeleteObject(panel);
        RECT inner{margin, band.top + margin / 2, client.right - margin, client.bottom};
        ::DrawTextW(dc, statusLine_.c_str(), -1, &inner, DT_WORDBREAK | DT_NOPREFIX);
    }
    ::SelectObject(dc, oldFont);
}

void ViewerWindow::Say(const std::wstring& text) {
    statusLine_ = text;
    ::SetTimer(window_, kStatusLineTimer, kStatusLineMs, nullptr);
    ::InvalidateRect(window_, nullptr, FALSE);
}

void ViewerWindow::SetError(const std::wstring& text) {
    statusLine_.clear();
    ShowNotice({NoticeKind::Impossible, serverLabel_, ToU16(text), 0, 0});
}

// The notice in a box in the middle, its button under the text. Drawn with
// the picture, so that a host showing the shared frame shows it as well.
void ViewerWindow::RenderNotice(HDC dc, const RECT& client, int margin) {
    noticeButton_ = RECT{};
    const Notice notice = NoticeFor(notice_);
    if (notice.text.empty()) return;
    const std::wstring text = ToWide(notice.text);
    const std::wstring button = ToWide(notice.button);
    RECT measured{margin * 2, 0, std::max<LONG>(client.right - margin * 2, margin * 3), 0};
    ::DrawTextW(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    int width = measured.right - measured.left;
    const int textHeight = measured.bottom - measured.top;
    SIZE buttonSize{};
    if (!button.empty()) {
        RECT label{0, 0, 0, 0};
        ::DrawTextW(dc, button.c_str(), -1, &label, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        buttonSize = {label.right + margin * 2, label.bottom + margin};
        width = std::max<int>(width, buttonSize.cx);
    }
    const int height = textHeight + (button.empty() ? 0 : margin + buttonSize.cy);
    RECT box{(client.right - width) / 2 - margin, (client.bottom - height) / 2 - margin,
             (client.right + width) / 2 + margin, (client.bottom + height) / 2 + margin};
    HBRUSH panel = ::CreateSolidBrush(notice.alarm ? RGB(64, 24, 24) : RGB(32, 32, 48));
    ::FillRect(dc, &box, panel);
    ::DeleteObject(panel);
    RECT inner{box.left + margin, box.top + margin, box.right - margin, box.top + margin + textHeight};
    ::DrawTextW(dc, text.c_str(), -1, &inner, DT_WORDBREAK | DT_NOPREFIX | DT_CENTER);
    if (button.empty()) return;
    const int left = (client.right - buttonSize.cx) / 2;
    RECT face{left, inner.bottom + margin, left + buttonSize.cx, inner.bottom + margin + buttonSize.cy};
    HBRUSH faceBrush = ::CreateSolidBrush(RGB(96, 96, 112));
    ::FillRect(dc, &face, faceBrush);
    ::DeleteObject(faceBrush);
    ::FrameRect(dc, &face, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawTextW(dc, button.c_str(), -1, &face, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    noticeButton_ = face;
}

// ---- the hosting contract -------------------------------------------------

std::int32_t ViewerWindow::CurrentAspect() const {
    const rfb::Rect area = ShownArea();
    if (!area.Empty()) return AspectTimes100(area.width, area.height);
    // Not connected yet: the local screen's shape is the likeliest guess.
    return AspectTimes100(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
}

void ViewerWindow::AnswerAspect(bool always) {
    if (!host_ || !::IsWindow(host_)) return;
    const std::int32_t aspect = CurrentAspect();
    if (aspect <= 0 || (!always && aspect == aspectSent_)) return;
    aspectSent_ = aspect;
    std::int32_t value = aspect;
    COPYDATASTRUCT data{0, sizeof value, &value};
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(host_, WM_COPYDATA, reinterpret_cast<WPARAM>(window_), reinterpret_cast<LPARAM>(&data),
                          SMTO_ABORTIFHUNG, kHostAnswerTimeoutMs, &result);
}

void ViewerWindow::AnswerScreenCount() {
    if (!host_ || !::IsWindow(host_)) return;
    // A connection under way reports its screens with its first update:
    // wait for that a little, as the host reads the answer at once.
    if (connection_ && !connection_->WaitUntilSettled(0)) {
        connection_->WaitUntilSettled(kScreenCountWaitMs);
        OnStatus();
    }
    std::int32_t value = status_.state == LinkState::Connected
                             ? static_cast<std::int32_t>(std::max<std::size_t>(1, status_.screens.size()))
                             : 1;
    COPYDATASTRUCT data{1, sizeof value, &value};
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(host_, WM_COPYDATA, reinterpret_cast<WPARAM>(window_), reinterpret_cast<LPARAM>(&data),
                          SMTO_ABORTIFHUNG, kHostAnswerTimeoutMs, &result);
}

bool ViewerWindow::OnCopyData(HWND sender, const COPYDATASTRUCT* data) {
    if (!data) return false;
    std::optional<std::int32_t> value;
    if (data->cbData >= sizeof(std::int32_t) && data->lpData) {
        std::int32_t copied = 0;
        std::memcpy(&copied, data->lpData, sizeof copied);
        value = copied;
    }
    switch (data->dwData) {
        case 0:
        case 1: {
            // The payload names the host panel (a 32-bit handle, as window
            // handles are); wParam names it as well.
            HWND host = value ? reinterpret_cast<HWND>(static_cast<INT_PTR>(*value)) : nullptr;
            if (!host || !::IsWindow(host)) host = sender;
            if (!host || !::IsWindow(host)) return true;
            host_ = host;
            if (data->dwData == 0) {
                AnswerAspect(true);
            } else {
                AnswerScreenCount();
            }
            return true;
        }
        case 2: {
            const std::optional<std::size_t> index = value ? ScreenIndexForChoice(*value) : std::nullopt;
            if (!index) return true;
            screenIndex_ = index;
            Relayout();
            AnswerAspect(false);
            ::InvalidateRect(window_, nullptr, FALSE);
            return true;
        }
        default: return false;
    }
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
        default: return false;
    }
}

void ViewerWindow::SendCtrlAltDel() {
    if (!connection_ || status_.state != LinkState::Connected) return;
    if (settingsValues_.viewOnly) {
        Say(L"View only: Ctrl-Alt-Del was not sent.");
        return;
    }
    for (std::uint32_t key : {keysym::kControlLeft, keysym::kAltLeft, keysym::kDelete}) connection_->SendKey(key, true);
    for (std::uint32_t key : {keysym::kDelete, keysym::kAltLeft, keysym::kControlLeft}) connection_->SendKey(key, false);
}

void ViewerWindow::TakeSnapshot() {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    WithPicture([&](DibFramebuffer* framebuffer) {
        if (!framebuffer) return;
        width = framebuffer->Width();
        height = framebuffer->Height();
        const rfb::PixelBuffer view = framebuffer->View();
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            std::copy_n(view.Row(y), width, pixels.data() + static_cast<std::size_t>(y) * width);
        }
    });
    if (pixels.empty()) {
        Say(L"There is no picture to save yet.");
        return;
    }
    std::wstring folder = EnvironmentVariable(kSnapshotFolderVariable);
    if (folder.empty()) {
        PWSTR pictures = nullptr;
        if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &pictures))) folder = pictures;
        ::CoTaskMemFree(pictures);
    }
    if (folder.empty()) {
        Say(L"The snapshot was not saved: there is no Pictures folder.");
        return;
    }
    ::CreateDirectoryW(folder.c_str(), nullptr);
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    const LocalTime time{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
    const std::wstring path = folder + L"\\" + ToWide(SnapshotFileName(ToU16(className_), time));
    const std::wstring error = SavePng(path, pixels.data(), width, height, static_cast<std::size_t>(width));
    if (!error.empty()) {
        ::DeleteFileW(path.c_str());
        Say(L"The snapshot was not saved: " + error + L".");
        return;
    }
    Say(L"Snapshot saved: " + path);
}

void ViewerWindow::ShowSettings() {
    settings_.Show(window_, settingsValues_, [this](const ViewerSettings& chosen) { ApplySettings(chosen); });
}

void ViewerWindow::ApplySettings(const ViewerSettings& chosen) {
    const bool encodingChanged = chosen.encoding != settingsValues_.encoding || chosen.jpegQuality != settingsValues_.jpegQuality;
    if (chosen.viewOnly && !settingsValues_.viewOnly) ReleaseAllKeys();
    settingsValues_ = chosen;
    if (encodingChanged && connection_) {
        connection_->ChangeEncodings(Utf16ToUtf8(ToU16(chosen.encoding)), chosen.jpegQuality,
                                     options_.cursor != CursorMode::InPicture);
    }
    Relayout();
    ::InvalidateRect(window_, nullptr, FALSE);
}

// ---- input ------------------------------------------------------------------

std::uint32_t ViewerWindow::CharacterKeysym(unsigned virtualKey, unsigned scanCode) {
    BYTE state[256] = {};
    if (!::GetKeyboardState(state)) return 0;
    HKL layout = ::GetKeyboardLayout(0);
    wchar_t text[8] = {};
    int count = ::ToUnicodeEx(virtualKey, scanCode, state, text, 8, 0, layout);
    if (count < 0) return 0;  // a dead key: it shapes the next character
    const bool control = (state[VK_CONTROL] & 0x80) != 0;
    const bool altGr = (state[VK_RMENU] & 0x80) != 0 && (state[VK_LCONTROL] & 0x80) != 0;
    if (control && !altGr && (count == 0 || text[0] < 0x20)) {
        // Ctrl+key: the key's own character, not the control code.
        state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_RCONTROL] = 0;
        state[VK_MENU] = state[VK_LMENU] = state[VK_RMENU] = 0;
        count = ::ToUnicodeEx(virtualKey, scanCode, state, text, 8, 0, layout);
        if (count < 0) {
            // That made a dead key pending: clear it with a space.
            ::ToUnicodeEx(VK_SPACE, ::MapVirtualKeyExW(VK_SPACE, MAPVK_VK_TO_VSC, layout), state, text, 8, 0, layout);
            return 0;
        }
    }
    if (count <= 0) return 0;
    char32_t character = text[0];
    if (count >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        character = 0x10000 + ((static_cast<char32_t>(text[0]) - 0xD800) << 10) + (text[1] - 0xDC00);
    } else if (count >= 2) {
        // A dead key that did not combine gives its accent and the key's
        // character: the last one is what this key typed.
        character = text[count - 1];
    }
    return KeysymForCharacter(character);
}

void ViewerWindow::OnKey(WPARAM virtualKey, LPARAM flags, bool down) {
    if (down && virtualKey == VK_RETURN && NoticeHasButton()) {
        PressNoticeButton();
        return;
    }
    if (!connection_ || settingsValues_.viewOnly) return;
    KeyStroke key;
    key.virtualKey = static_cast<unsigned>(virtualKey);
    key.scanCode = static_cast<unsigned>((flags >> 16) & 0xFF);
    key.extended = ((flags >> 24) & 1) != 0;
    const unsigned id = key.scanCode != 0 ? (key.scanCode | (key.extended ? 0x100u : 0u)) : (0x10000u | key.virtualKey);
    if (!down) {
        auto pressed = pressedKeys_.find(id);
        if (pressed != pressedKeys_.end()) {
            connection_->SendKey(pressed->second, false);
            pressedKeys_.erase(pressed);
        }
        return;
    }
    std::uint32_t symbol = KeysymForVirtualKey(key, options_.japaneseKeyboard);
    const bool character = symbol == 0;
    if (character) symbol = CharacterKeysym(key.virtualKey, key.scanCode);
    if (symbol == 0) return;
    auto isDown = [this](std::uint32_t modifier) {
        return std::any_of(pressedKeys_.begin(), pressedKeys_.end(), [&](const auto& entry) { return entry.second == modifier; });
    };
    // AltGr arrives as left Ctrl and right Alt. The server is told of both;
    // for the character they made it must not see them, or it would read
    // Ctrl+Alt+character.
    const bool altGrCharacter = character && isDown(keysym::kControlLeft) && isDown(keysym::kAltRight) &&
                                (::GetKeyState(VK_RMENU) & 0x8000) != 0;
    if (altGrCharacter) {
        connection_->SendKey(keysym::kControlLeft, false);
        connection_->SendKey(keysym::kAltRight, false);
    }
    auto previous = pressedKeys_.find(id);
    if (previous != pressedKeys_.end() && previous->second != symbol) connection_->SendKey(previous->second, false);
    pressedKeys_[id] = symbol;
    connection_->SendKey(symbol, true);
    if (altGrCharacter) {
        connection_->SendKey(keysym::kAltRight, true);
        connection_->SendKey(keysym::kControlLeft, true);
    }
}

void ViewerWindow::ReleaseAllKeys() {
    if (connection_) {
        for (const auto& [id, symbol] : pressedKeys_) connection_->SendKey(symbol, false);
    }
    pressedKeys_.clear();
}

void ViewerWindow::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) && NoticeHasButton()) {
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (::PtInRect(&noticeButton_, at)) {
            if (message == WM_LBUTTONDOWN) {
                ::SetFocus(window_);  // so that Enter reaches it as well
            } else {
                PressNoticeButton();
            }
            return;
        }
    }
    if (message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN) {
        ::SetFocus(window_);
        ::SetCapture(window_);
    }
    if (!connection_ || settingsValues_.viewOnly || status_.state != LinkState::Connected) {
        if (message == WM_LBUTTONUP || message == WM_MBUTTONUP || message == WM_RBUTTONUP) ::ReleaseCapture();
        return;
    }
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) ::ScreenToClient(window_, &point);  // wheel: screen coordinates
    const WORD keys = GET_KEYSTATE_WPARAM(wParam);
    std::uint8_t buttons = 0;
    if (keys & MK_LBUTTON) buttons |= 1;
    if (keys & MK_MBUTTON) buttons |= 2;
    if (keys & MK_RBUTTON) buttons |= 4;
    lastPointer_ = WindowToFramebuffer(layout_, point.x, point.y);
    buttons_ = buttons;
    if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
        const bool vertical = message == WM_MOUSEWHEEL;
        int& rest = vertical ? wheelRest_ : horizontalWheelRest_;
        rest += GET_WHEEL_DELTA_WPARAM(wParam);
        // Each notch is one press and release of a wheel button.
        while (rest >= WHEEL_DELTA || rest <= -WHEEL_DELTA) {
            const bool positive = rest > 0;
            const std::uint8_t wheel = vertical ? (positive ? kWheelUp : kWheelDown) : (positive ? kWheelRight : kWheelLeft);
            connection_->SendPointer(lastPointer_.x, lastPointer_.y, static_cast<std::uint8_t>(buttons | wheel));
            connection_->SendPointer(lastPointer_.x, lastPointer_.y, buttons);
            rest += positive ? -WHEEL_DELTA : WHEEL_DELTA;
        }
        return;
    }
    connection_->SendPointer(lastPointer_.x, lastPointer_.y, buttons);
    if ((message == WM_LBUTTONUP || message == WM_MBUTTONUP || message == WM_RBUTTONUP) && buttons == 0) ::ReleaseCapture();
}

}  // namespace viewer
