#pragma once

// One RFB connection: a network thread that connects (directly or through a
// repeater), reads with blocking Winsock calls and timeouts, and feeds the
// protocol engine; the UI thread sends input through the same engine. The
// engine is not thread-safe, so every call into it holds engineMutex_;
// output goes out in the order it was made under sendMutex_, taken before
// engineMutex_ is let go. Nothing here calls a window function other than
// PostMessageW, so no lock is ever held across a call that waits for the UI.

#include <winsock2.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rfb/ClientSession.h"
#include "vncviewer/CertificateTrust.h"
#include "vncviewer/ConnectionNotice.h"
#include "vncviewer/Framebuffer.h"
#include "vncviewer/TlsStream.h"
#include "vncviewer/ViewerOptions.h"

namespace viewer {

struct ConnectionSettings {
    ServerAddress address;  // the server, or the repeater
    std::optional<std::array<std::uint8_t, kRepeaterIdSize>> repeaterId;
    CertificateOwner certificateOwner;  // whom a TLS certificate must belong to
    std::optional<std::string> password;
    std::optional<std::string> user;  // VeNCrypt's Plain sub-types send it
    bool requireEncryption = false;   // refuse a connection outside TLS
    std::string encoderName = "Auto";
    int jpegQuality = 8;
    bool cursorShape = true;
    bool clipboard = true;  // share the clipboard (asks for the extended clipboard)
};

enum class LinkState { Connecting, Connected, Failed };

struct LinkStatus {
    LinkState state = LinkState::Connecting;
    std::string message;      // why it failed, for the user
    FailureKind failure = FailureKind::Network;
    bool wasRunning = false;  // the handshake had completed before it failed
    bool pictureArrived = false;  // the first update is drawn
    std::string desktopName;
    int width = 0;
    int height = 0;
    std::vector<rfb::Screen> screens;
    std::string securityWarning;  // said when encryption was offered and not used
};

class Connection final : private rfb::SessionListener {
public:
    // Posts the messages of ViewerMessages.h to `window`.
    Connection(HWND window, ConnectionSettings settings);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Start();
    // Ends the connection at once, whatever the server does (the socket is
    // closed under any read or send), and waits for the network thread.
    void Stop();

    // UI thread: client messages (dropped unless connected).
    void SendKey(std::uint32_t keysym, bool down);
    void SendPointer(int x, int y, std::uint8_t buttons);
    // The local clipboard's text (CR LF line ends): UTF-8 through the
    // extended clipboard where the server has it, Latin-1 otherwise.
    void SendClipboard(std::u16string_view text);
    void ChangeEncodings(const std::string& encoderName, int jpegQuality, bool cursorShape);
    // Whether the server can be asked to resize its desktop, and the asking.
    bool CanResizeDesktop();
    void RequestDesktopSize(int width, int height);
    // The statuses of the server's answers to RequestDesktopSize since the last call.
    std::vector<int> TakeDesktopSizeAnswers();

    LinkStatus Status();
    // The password the user typed when the server asked for one the viewer
    // was not given (nothing if none was typed): a reconnection uses it.
    std::optional<std::string> EnteredPassword();
    // After Stop(): the last picture, which nothing draws into any more
    // (null if none came).
    std::shared_ptr<DibFramebuffer> TakeFramebuffer();
    // The union of the rectangles changed since the last call.
    rfb::Rect TakeDamage();
    std::vector<std::u16string> TakeCutTexts();
    // The announced size of the last server clipboard text too long to take
    // since the last call, if any.
    std::optional<std::size_t> TakeTooLongCutText();
    std::optional<rfb::CursorShape> TakeCursor();
    // The window handles the bell message: the next bell posts another.
    void TakeBell();
    // True once the first update after the handshake is drawn, or the
    // connection failed; waits at most `milliseconds` for that, and not at
    // all while the user is asked for the password (that may take minutes).
    bool WaitUntilSettled(DWORD milliseconds);

    // Calls `use` with the framebuffer (null before the first) while the
    // engine cannot draw into it or replace it.
    template <class Use>
    void WithFramebuffer(Use&& use) {
        std::lock_guard<std::mutex> lock(engineMutex_);
        use(framebuffer_.get());
    }

private:
    // rfb::SessionListener, called on the network thread with engineMutex_ held.
    std::optional<std::string> GetPassword() override;
    std::optional<std::string> GetUser() override;
    rfb::PixelBuffer ResizeFramebuffer(int width, int height) override;
    void OnConnected(const rfb::ServerInfo& info) override;
    void OnScreensChanged(const std::vector<rfb::Screen>& screens) override;
    void OnDamage(const rfb::Rect& rect) override;
    void OnUpdateEnd() override;
    void OnCutText(std::string_view latin1) override;
    void OnClipboardText(std::string_view utf8) override;
    void OnCutTextTooLong(std::size_t length) override;
    void QueueCutText(std::u16string text);
    void OnCursor(const rfb::CursorShape& shape) override;
    void OnBell() override;
    void OnDesktopSizeAnswer(int status) override;

    void Run();
    bool ConnectSocket();
    void CloseSocket();
    void Receive();
    // VeNCrypt: TLS over the socket, the server's certificate checked; false
    // when the connection failed (the status says why).
    bool StartTls();
    bool AcceptCertificate(const TlsStream& tls);
    // The session waits for a password it was not given: asks the user and
    // goes on with it. False when the user cancelled or the connection
    // ended (the status says why).
    bool AnswerPasswordRequest();
    void Fail(const std::string& message, FailureKind failure);
    // Sends what the engine has to send; lets `engineLock` go before sending.
    void Flush(std::unique_lock<std::mutex>& engineLock);
    // Sends and goes on while a fence holds the session (AwaitsSend); false
    // when the session failed meanwhile (the status says why). Returns with
    // `engineLock` held.
    bool SendHeldOutput(std::unique_lock<std::mutex>& engineLock);
    void Post(UINT message);
    // kMsgStatus, unless one is still unread; with engineMutex_ held.
    void PostStatus();

    HWND window_;
    ConnectionSettings settings_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    HANDLE settled_;  // manual-reset event
    HANDLE askingUser_;  // manual-reset event: set while the password prompt shows

    std::mutex sendMutex_;
    SOCKET socket_ = INVALID_SOCKET;  // changed under sendMutex_ only
    // The socket until it is closed, by Stop() or by the network thread,
    // whichever comes first (CloseSocket).
    std::atomic<SOCKET> openSocket_{INVALID_SOCKET};
    std::unique_ptr<TlsStream> tls_;  // over socket_ once VeNCrypt started it; changed under sendMutex_ only
    bool withoutVeNCrypt_ = false;     // the second try, VeNCrypt having nothing usable
    std::string veNCryptRefusal_;       // what the first try's VeNCrypt offered
    std::string certificateNote_;       // what could not be checked of a certificate accepted unasked

    std::mutex engineMutex_;
    std::unique_ptr<rfb::JpegDecoder> jpeg_;  // the network thread's (COM)
    std::unique_ptr<rfb::ClientSession> session_;
    std::shared_ptr<DibFramebuffer> framebuffer_;
    LinkStatus status_;
    bool passwordEntered_ = false;  // settings_.password is the one the user typed
    rfb::Rect damage_;
    bool damagePosted_ = false;
    bool bellPosted_ = false;
    bool statusPosted_ = false;  // until Status() reads it
    bool firstUpdateSeen_ = false;
    std::vector<std::u16string> cutTexts_;  // Windows text, CR LF line ends
    std::optional<std::size_t> tooLongCutText_;
    std::optional<rfb::CursorShape> cursor_;
    std::vector<int> desktopSizeAnswers_;
};

}  // namespace viewer
