#pragma once

// The viewer's window: shows the remote desktop from the connection's DIB
// section, sends keyboard, mouse and clipboard to the server, and speaks the
// hosting contract (WM_COPYDATA requests for the aspect ratio, the screen
// count and the screen shown; WM_SYSCOMMAND 110, 1007, 50100, 50110, 50112;
// WM_CLOSE). It keeps working as a child of another process's window with
// its caption stripped: it never assumes it is top-level. A session whose
// connection was lost keeps its window and its last picture and connects
// again by itself (ConnectionNotice.h), each time with a fresh Connection.
//
// This file routes the window's messages and keeps the window's and the
// connection's life; the jobs live beside it: ViewerRendering (painting),
// ViewerInput (keys and mouse), RemoteCursor, ViewerClipboard,
// ViewerSnapshot and ViewerHosting (the contract's messages as data).

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/WindowBase.h"
#include "vncviewer/Connection.h"
#include "vncviewer/BellGate.h"
#include "vncviewer/ClipboardFocus.h"
#include "vncviewer/ConnectionNotice.h"
#include "vncviewer/RemoteCursor.h"
#include "vncviewer/RemoteResize.h"
#include "vncviewer/SettingsDialog.h"
#include "vncviewer/ViewGeometry.h"
#include "vncviewer/ViewerClipboard.h"
#include "vncviewer/ViewerHosting.h"
#include "vncviewer/ViewerInput.h"
#include "vncviewer/ViewerOptions.h"
#include "vncviewer/ViewerSnapshot.h"
#include "vncviewer/WineFrame.h"

namespace viewer {

// The WM_SYSCOMMAND codes the host sends.
inline constexpr WPARAM kCommandCtrlAltDel = 110;
inline constexpr WPARAM kCommandSettings = 1007;
inline constexpr WPARAM kCommandFileTransfer = 50100;
inline constexpr WPARAM kCommandSnapshot = 50110;
inline constexpr WPARAM kCommandChat = 50112;

class ViewerWindow final : public WindowBase {
public:
    explicit ViewerWindow(ViewerOptions options);
    ~ViewerWindow() override;

    // Registers the class named by the options and shows the window; false
    // when that fails (the class name is taken, for instance).
    bool Create(int showCommand);
    HWND Window() const { return Hwnd(); }
    HWND SettingsWindow() const { return settings_.Window(); }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // A fresh Connection, and with it a fresh protocol engine, per attempt.
    void StartConnection();
    void OnStatus();
    void OnFirstStatus();  // connected: the caption, and a window of its own takes the desktop's size
    void OnConnectionEnded(const LinkStatus& ended);
    void ScheduleReconnect();
    void OnReconnectTick();
    void OnTimer(WPARAM timer);
    void OnDestroy();
    // "Reconnect now" or "Try again", by click or Enter.
    void PressNoticeButton();
    void ShowNotice(NoticeState state);
    bool NoticeHasButton() const;
    std::wstring FirstTitle() const;  // the caption before the desktop's name is known
    // Calls `use` with the picture to show (null if none): the connection's
    // once its first update is drawn, until then the last one's.
    template <class Use>
    void WithPicture(Use&& use);
    void OnDamage();
    void OnCutText();
    void OnCursor();
    void OnBell();
    // "Resize the remote desktop to fit": the window settled at a new size,
    // and the server's answers.
    void ScheduleRemoteResize();
    void OnResizeSettled();
    void OnDesktopSizeAnswers();
    bool OnSetCursor(LPARAM hitTest);
    void OnClipboardChanged();
    // The local clipboard's text to the server, if it is new and may go.
    void SendLocalClipboard();

    void OnPaint();
    // The client area's picture, notice and status line, drawn on `dc`.
    void Render(HDC dc, const RECT& client);
    void Relayout();
    void OnSize();
    rfb::Rect ShownArea() const;
    std::int32_t CurrentAspect() const;
    void AnswerAspect(bool always);
    void AnswerScreenCount();
    bool OnCopyData(HWND sender, const COPYDATASTRUCT* data);
    bool OnSysCommand(WPARAM command);

    void OnKey(WPARAM virtualKey, LPARAM flags, bool down);
    void OnSetFocus();
    void OnKillFocus();
    void OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnNoticeButtonMouse(UINT message, LPARAM lParam);
    void OnCaptureChanged();
    void SendCtrlAltDel();
    void TakeSnapshot();
    void ShowSettings();
    void ApplySettings(const ViewerSettings& settings);

    void Say(const std::wstring& text);  // a passing line at the bottom
    void SetError(const std::wstring& text);  // no connection can be made

    ViewerOptions options_;
    std::wstring className_;
    std::unique_ptr<Connection> connection_;
    std::optional<std::string> enteredPassword_;  // typed at the server's request, for reconnections
    LinkStatus status_;
    ViewLayout layout_;
    std::optional<std::size_t> screenIndex_;  // none: the whole desktop, until the host picks a screen
    ViewerSettings settingsValues_;
    SettingsDialog settings_;
    std::unique_ptr<WineFrame> wineFrame_;  // under Wine only

    HWND host_ = nullptr;  // where aspect answers go
    std::int32_t aspectSent_ = 0;
    bool sizedToDesktop_ = false;
    BellGate bell_;
    RemoteResize remoteResize_;

    std::wstring statusLine_;
    std::u16string serverLabel_;  // host:port, as notices name the server
    NoticeState notice_;
    RECT noticeButton_{};          // where Render last drew the notice's button
    int attempt_ = 0;              // reconnect attempts since the connection was lost
    ULONGLONG reconnectAt_ = 0;    // GetTickCount64 of the next attempt
    std::shared_ptr<DibFramebuffer> lastPicture_;  // of the connection that ended

    KeyInput keys_;
    PointerInput pointer_;
    RemoteCursor cursor_;
    ClipboardSync clipboard_;
    ClipboardFocus clipboardFocus_;  // the local clipboard goes out only while the session has the focus
};

}  // namespace viewer
