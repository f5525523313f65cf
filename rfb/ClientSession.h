#pragma once

// The client side of an RFB connection as a byte-driven engine, with no
// sockets: the caller feeds whatever bytes arrive (in pieces of any size),
// sends what TakeOutput returns, and hears of events through a
// SessionListener. The session does the handshake (RFB 3.3, 3.7, 3.8;
// security None, VNC authentication and VeNCrypt's X.509 sub-types), asks for the viewer's pixel
// format and encodings, decodes framebuffer updates into the listener's
// framebuffer and asks for the next update after each one, or, where the
// server has continuous updates, lets it push them (see UpdateFlow.h).
//
// VeNCrypt: once the server accepts the sub-type, WantsTls() turns true and
// the session takes no input until the caller has run the TLS handshake on
// the connection and called TlsStarted(); from then on everything the
// caller feeds and sends goes through TLS.
//
// Not thread-safe: calls from the network and UI threads must be serialised
// by the caller. Every failure is an RfbError thrown from Feed or FeedEnd;
// after one the session is finished and ignores further input.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rfb/ClientMessages.h"
#include "rfb/Decoder.h"
#include "rfb/DesktopResize.h"
#include "rfb/Encodings.h"
#include "rfb/Handshake.h"
#include "rfb/PixelBuffer.h"
#include "rfb/PseudoEncodings.h"
#include "rfb/UpdateFlow.h"
#include "rfb/VeNCrypt.h"

namespace rfb {

inline constexpr int kMaxDesktopSide = 16384;
inline constexpr std::size_t kMaxDesktopPixels = std::size_t{1} << 26;
inline constexpr std::size_t kMaxServerTextLength = 64 * 1024;  // desktop name, failure reasons

struct ServerInfo {
    ProtocolVersion version = ProtocolVersion::V3_8;
    std::uint8_t securityType = 0;
    std::uint32_t veNCryptSubtype = 0;   // the sub-type chosen, 0 without VeNCrypt
    std::vector<std::uint8_t> offeredTypes;  // the security types the server offered (3.7, 3.8)
    int width = 0;
    int height = 0;
    PixelFormat format;  // the server's own; the session switches to kViewerPixelFormat
    std::string name;    // as the server sent it (often UTF-8 or Latin-1)
};

class SessionListener {
public:
    virtual ~SessionListener() = default;

    // VNC authentication needs the password (only its first 8 bytes count).
    // Returning nothing ends the session with an AuthenticationFailed error,
    // unless SessionOptions::waitForPassword holds it (AwaitsPassword).
    virtual std::optional<std::string> GetPassword() = 0;
    // VeNCrypt's Plain sub-types send a user name with the password.
    virtual std::optional<std::string> GetUser() { return std::nullopt; }

    // The desktop has this size now (at ServerInit and on every resize):
    // return a buffer of exactly this size for the session to draw into. It
    // stays in use until the next call; its contents need not be kept.
    virtual PixelBuffer ResizeFramebuffer(int width, int height) = 0;

    virtual void OnConnected(const ServerInfo&) {}
    // The screens of the desktop: one covering it all unless the server
    // reports its layout through ExtendedDesktopSize.
    virtual void OnScreensChanged(const std::vector<Screen>&) {}
    // Pixels of this rectangle changed.
    virtual void OnDamage(const Rect&) {}
    // A whole framebuffer update has been drawn.
    virtual void OnUpdateEnd() {}
    // The bell rang: once for a run of Bell messages that arrived together.
    virtual void OnBell() {}
    virtual void OnCutText(std::string_view /*latin1*/) {}
    // A clipboard text from the server longer than SessionOptions::maxCutText
    // was skipped unread; `length` is its size as announced.
    virtual void OnCutTextTooLong(std::size_t /*length*/) {}
    // The server's clipboard text through the extended clipboard: UTF-8 with
    // LF line ends.
    virtual void OnClipboardText(std::string_view /*utf8*/) {}
    virtual void OnCursor(const CursorShape&) {}
    // The server's answer to this viewer's SetDesktopSize: 0 done, else
    // why not (see DesktopSizeRefusal).
    virtual void OnDesktopSizeAnswer(int /*status*/) {}
};

struct SessionOptions {
    bool shared = true;  // ClientInit: let other viewers stay connected
    std::vector<std::int32_t> encodings = PreferredEncodings({});
    // After each update ask for the next one (incremental, whole desktop).
    bool requestUpdates = true;
    // Server cut texts longer than this are skipped unread (and reported).
    std::size_t maxCutText = std::size_t{32} << 20;
    JpegDecoder* jpeg = nullptr;  // not owned; may be null
    // Which security the handshake may choose (haveUser is ignored: the
    // session asks the listener).
    SecurityPolicy security;
    // When the listener has no password where one is needed, wait (the
    // caller asks the user, then calls PasswordReady) instead of failing.
    bool waitForPassword = false;
};

class ClientSession {
public:
    ClientSession(SessionOptions options, SessionListener& listener);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Takes received bytes. Throws RfbError when the server fails the session.
    void Feed(const std::uint8_t* data, std::size_t size);
    // The server closed the connection: always throws an RfbError (Closed)
    // that says whether that happened in the handshake or mid-message.
    [[noreturn]] void FeedEnd();

    // The bytes to send since the last call.
    std::vector<std::uint8_t> TakeOutput();
    bool HasOutput() const { return !output_.empty(); }
    // A fence with BlockAfter was answered: the session handles nothing
    // after it (bytes fed meanwhile are kept) until the caller has sent the
    // output and called OutputSent(), which goes on with what was kept.
    // Throws like Feed.
    bool AwaitsSend() const { return awaitsSend_; }
    void OutputSent();
    // With SessionOptions::waitForPassword: the server asks for a password
    // the listener did not have. Nothing has been sent for it; the session
    // handles nothing more (bytes fed meanwhile are kept) until
    // PasswordReady(), which asks the listener again (nothing then fails
    // the session as without waiting). Throws like Feed.
    bool AwaitsPassword() const { return awaitsPassword_; }
    void PasswordReady();

    bool IsConnected() const;  // past ServerInit and not failed
    // VeNCrypt: the server waits for the TLS handshake.
    bool WantsTls() const;
    // The TLS handshake is done: the security handshake goes on inside it.
    void TlsStarted();
    // The handshake failed because VeNCrypt offered no sub-type this viewer
    // can use, and the server also offered a type outside VeNCrypt that the
    // policy allows: a new connection without VeNCrypt would succeed.
    bool CanRetryWithoutVeNCrypt() const { return retryWithoutVeNCrypt_; }
    bool HasFailed() const;
    const ServerInfo& Server() const { return server_; }
    const std::vector<Screen>& Screens() const { return screens_; }

    // Client messages; ignored unless connected.
    void SendKey(std::uint32_t keysym, bool down);
    void SendPointer(int x, int y, std::uint8_t buttons);
    void SendCutText(std::string_view latin1);
    // Whether the server speaks the extended clipboard (it sent its caps).
    bool HasExtendedClipboard() const { return serverClipboardFlags_ != 0; }
    // Offers text (UTF-8, LF line ends) through the extended clipboard: the
    // server is told it changed and asks for it, or is sent it at once if it
    // takes no notices. Does nothing without the extended clipboard.
    void SendClipboardText(std::string_view utf8);
    void RequestUpdate(bool incremental);
    void SetEncodings(const std::vector<std::int32_t>& encodings);
    // Whether the server can be asked to resize its desktop: it has sent
    // an ExtendedDesktopSize rectangle.
    bool CanResizeDesktop() const { return IsConnected() && serverHasExtendedDesktopSize_; }
    // SetDesktopSize to width x height (the screens follow, LayoutForSize);
    // ignored unless CanResizeDesktop(). The answer comes to the listener.
    void RequestDesktopSize(int width, int height);
    const UpdateFlow& Flow() const { return flow_; }

private:
    // After an error: the session takes no more input and says so.
    void Fail();
    enum class Stage {
        Version,
        SecurityTypes,   // 3.7 and 3.8: a list to choose from
        SecurityType33,  // 3.3: the server decides
        VeNCryptVersion,
        VeNCryptAck,
        VeNCryptSubtypes,
        VeNCryptSubtypeAck,
        TlsHandshake,    // the caller runs it
        PlainCredentials,  // inside TLS: the user name and password go out
        Challenge,
        SecurityResult,
        ServerInit,
        Message,
        RectHeader,
        RectBody,
        SkipCutText,
        Failed,
    };

    void Process();
    void Step(ByteReader& in);
    void ReadVersion(ByteReader& in);
    void ReadSecurityTypes(ByteReader& in);
    void ReadSecurityType33(ByteReader& in);
    void ReadChallenge(ByteReader& in);
    void ReadVeNCryptVersion(ByteReader& in);
    void ReadVeNCryptAck(ByteReader& in);
    void ReadVeNCryptSubtypes(ByteReader& in);
    void ReadVeNCryptSubtypeAck(ByteReader& in);
    void StartSecurityType(std::uint8_t type);
    void ReadSecurityResult(ByteReader& in);
    void ReadServerInit(ByteReader& in);
    void ReadMessage(ByteReader& in);
    void ReadRectHeader(ByteReader& in);
    void ReadRectBody(ByteReader& in);
    void SkipCutText(ByteReader& in);
    void ReadExtendedClipboard(ByteReader& in, std::uint32_t size);
    void ProvideClipboard();
    void AfterSecurity();
    // The listener's password; nothing while the session waits for one.
    std::optional<std::string> PasswordOrWait(const char* noneGiven);
    void SendPlainCredentials();
    void ResizeDesktop(int width, int height);
    void FinishRect();
    void EndUpdate();
    Rect Desktop() const { return Rect{0, 0, server_.width, server_.height}; }
    Decoder& DecoderFor(std::int32_t encoding);
    void SendEncodings(const std::vector<std::int32_t>& encodings);

    SessionOptions options_;
    SessionListener& listener_;
    Stage stage_ = Stage::Version;
    std::vector<std::uint8_t> input_;
    std::size_t consumed_ = 0;
    std::size_t wanted_ = 0;  // don't try again before this many unread bytes
    std::vector<std::uint8_t> output_;

    ServerInfo server_;
    PixelBuffer framebuffer_;
    std::vector<Screen> screens_;
    int zywrleLevel_ = 1;  // follows the quality level last sent
    std::map<std::int32_t, std::unique_ptr<Decoder>> decoders_;
    Decoder* currentDecoder_ = nullptr;
    Rect currentRect_;
    std::size_t rectsLeft_ = 0;
    bool resizedInUpdate_ = false;
    std::uint32_t cutTextLeft_ = 0;
    std::uint32_t serverClipboardFlags_ = 0;  // its caps: formats and actions; 0 before them
    std::uint32_t serverTextLimit_ = 0;       // 0: no limit
    std::optional<std::string> localClipboard_;  // the text last offered
    bool retryWithoutVeNCrypt_ = false;
    UpdateFlow flow_;
    bool awaitsSend_ = false;
    bool awaitsPassword_ = false;
    bool waitedForPassword_ = false;
    bool serverHasExtendedDesktopSize_ = false;
};

}  // namespace rfb
