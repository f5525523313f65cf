/*
 * Received bytes collect in input_, and Process hands the unread part to Step, which picks a
 * reader by stage_. A reader takes one whole piece and moves the stage on, or throws NeedMoreData
 * and is run again later from the same byte, so it must change no lasting state before its last
 * read that can run short. Answers gather in output_ for the caller to fetch, and events go to the
 * listener. The stages run once through version, security and ServerInit, then circle between
 * messages, rectangle headers and rectangle bodies. Failed is final.
 */
#include "rfb/ClientSession.h"

#include <algorithm>
#include <array>

#include "rfb/Des.h"
#include "rfb/ExtendedClipboard.h"
#include "rfb/RfbError.h"
#include "rfb/ZlibStream.h"
#include "rfb/Zywrle.h"

namespace rfb {
namespace {

std::string ReadServerText(ByteReader& in) {
    const std::uint32_t length = in.U32();
    // Checked before the bytes are waited for: 65536 is still accepted, while a length of 65537 or
    // 4 billion fails at once instead of filling input_.
    if (length > kMaxServerTextLength) {
        ThrowProtocolError("The server sent a text of " + std::to_string(length) + " bytes, longer than it can be.");
    }
    const std::uint8_t* bytes = in.Bytes(length);
    // A copy, because the bytes belong to input_, which Process erases once the step is done.
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// The server's security types by name, each once, in the server's order
// (a list may name a type more than once), the first few of them.
std::string SecurityTypeNames(const std::vector<std::uint8_t>& types) {
    std::vector<std::string> names;
    for (std::uint8_t type : types) names.push_back(SecurityTypeName(type));
    return ShortNameList(names);
}

[[noreturn]] void ThrowUnsupportedSecurity(const std::vector<std::uint8_t>& types) {
    const std::string names = SecurityTypeNames(types);
    throw RfbError(ErrorKind::Unsupported,
                   "The server requires a kind of security this viewer does not support: " + names +
                       ". This viewer supports no security, VNC password authentication and VeNCrypt with an "
                       "X.509 certificate.");
}

[[noreturn]] void ThrowEncryptionRequired(const std::vector<std::uint8_t>& types) {
    const std::string names = SecurityTypeNames(types);
    throw RfbError(ErrorKind::Unsupported, "This session requires an encrypted connection, and the server offers none (" +
                                               names + "). Give the server VeNCrypt with an X.509 certificate.");
}

// Most significant byte first, as RFB sends its numbers: 261 is appended as 0, 0, 1, 5.
void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

// Keeps a reference to the listener, which must outlive the session. Nothing is queued here: the
// server speaks first.
ClientSession::ClientSession(SessionOptions options, SessionListener& listener)
    : options_(std::move(options)), listener_(listener) {}

ClientSession::~ClientSession() = default;

// SkipCutText and the rectangle stages count as connected, so keys and pointer events still go out
// while a long text or picture is arriving.
bool ClientSession::IsConnected() const {
    return stage_ == Stage::Message || stage_ == Stage::RectHeader || stage_ == Stage::RectBody ||
           stage_ == Stage::SkipCutText;
}

bool ClientSession::HasFailed() const { return stage_ == Stage::Failed; }

// The swap leaves output_ empty, so each byte is handed out once. Fail does not clear output_, so
// what was queued before an error can still be taken.
std::vector<std::uint8_t> ClientSession::TakeOutput() {
    std::vector<std::uint8_t> taken;
    taken.swap(output_);
    return taken;
}

// The new bytes are stored even while the session waits for a send or a password. A listener must
// not call Feed from a callback: the reader in use points into input_, which the insert may move.
void ClientSession::Feed(const std::uint8_t* data, std::size_t size) {
    if (stage_ == Stage::Failed) return;
    input_.insert(input_.end(), data, data + size);
    try {
        Process();
    } catch (...) {
        // Catches everything, also what a listener throws: a step broken off halfway cannot be
        // resumed.
        Fail();
        throw;
    }
}

void ClientSession::OutputSent() {
    if (!awaitsSend_ || stage_ == Stage::Failed) return;
    // Cleared before Process, whose loop does not run while the flag is set.
    awaitsSend_ = false;
    try {
        Process();
    } catch (...) {
        Fail();
        throw;
    }
}

void ClientSession::PasswordReady() {
    if (!awaitsPassword_ || stage_ == Stage::Failed) return;
    awaitsPassword_ = false;
    try {
        Process();
    } catch (...) {
        Fail();
        throw;
    }
}

// Has three outcomes: a password, nothing with awaitsPassword_ set, or an exception. On nothing
// the caller must return with its stage unchanged and its input unread, so that PasswordReady runs
// the same step again. An empty password that the listener does return counts as given.
std::optional<std::string> ClientSession::PasswordOrWait(const char* noneGiven) {
    std::optional<std::string> password = listener_.GetPassword();
    if (password) return password;
    // Waits once: after PasswordReady, still nothing fails as without waiting.
    if (!options_.waitForPassword || waitedForPassword_) throw RfbError(ErrorKind::AuthenticationFailed, noneGiven);
    // Never reset, so a session waits at most once.
    waitedForPassword_ = true;
    awaitsPassword_ = true;
    return std::nullopt;
}

void ClientSession::Fail() {
    stage_ = Stage::Failed;
    input_.clear();
    // An exception leaves Process before it trims input_, so consumed_ may still count bytes that
    // were just cleared.
    consumed_ = 0;
}

void ClientSession::FeedEnd() {
    if (stage_ == Stage::Failed) throw RfbError(ErrorKind::Closed, "The connection is closed.");
    // Both answers are worked out before stage_ is overwritten below, since they depend on where
    // the session stood.
    const bool handshake = !IsConnected() && stage_ != Stage::Failed;
    // Between messages, unread bytes also count as mid-message, such as 3 of the 8 bytes that
    // start a cut text, or bytes held back until OutputSent.
    const bool midMessage = stage_ != Stage::Message || consumed_ < input_.size();
    stage_ = Stage::Failed;
    if (handshake) throw RfbError(ErrorKind::Closed, "The server closed the connection during the handshake.");
    if (midMessage) throw RfbError(ErrorKind::Closed, "The server closed the connection in the middle of a message.");
    throw RfbError(ErrorKind::Closed, "The server closed the connection.");
}

void ClientSession::Process() {
    // Each step reads one piece whole or nothing: on NeedMoreData its bytes
    // stay unread and the step repeats once enough have arrived.
    while (stage_ != Stage::Failed && !awaitsSend_ && !awaitsPassword_ && input_.size() - consumed_ >= wanted_) {
        ByteReader in(input_.data() + consumed_, input_.size() - consumed_);
        try {
            Step(in);
        } catch (const NeedMoreData& need) {
            // Keeps small pieces from rerunning the step for nothing: the loop stays out until
            // that many bytes are unread. With wanted_ at 0 a step runs even on empty input, which
            // is how PlainCredentials gets its turn.
            wanted_ = need.needed;
            break;
        }
        // Counted only after the step succeeded; a step that ran short has moved nothing.
        consumed_ += in.Position();
        wanted_ = 0;
    }
    // Trimmed once after the loop and not after each step, so that many small messages in one Feed
    // do not each shift the rest of the buffer.
    if (consumed_ > 0) {
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(consumed_));
        consumed_ = 0;
    }
}

void ClientSession::Step(ByteReader& in) {
    switch (stage_) {
        case Stage::Version: ReadVersion(in); break;
        case Stage::SecurityTypes: ReadSecurityTypes(in); break;
        case Stage::SecurityType33: ReadSecurityType33(in); break;
        case Stage::VeNCryptVersion: ReadVeNCryptVersion(in); break;
        case Stage::VeNCryptAck: ReadVeNCryptAck(in); break;
        case Stage::VeNCryptSubtypes: ReadVeNCryptSubtypes(in); break;
        case Stage::VeNCryptSubtypeAck: ReadVeNCryptSubtypeAck(in); break;
        case Stage::TlsHandshake:
            // The server speaks first inside TLS only after the handshake,
            // which the caller runs with the connection's bytes.
            if (in.Remaining() == 0) throw NeedMoreData(1);
            ThrowProtocolError("The server sent data before the TLS handshake.");
        case Stage::PlainCredentials: SendPlainCredentials(); break;
        case Stage::Challenge: ReadChallenge(in); break;
        case Stage::SecurityResult: ReadSecurityResult(in); break;
        case Stage::ServerInit: ReadServerInit(in); break;
        case Stage::Message: ReadMessage(in); break;
        case Stage::RectHeader: ReadRectHeader(in); break;
        case Stage::RectBody: ReadRectBody(in); break;
        case Stage::SkipCutText: SkipCutText(in); break;
        case Stage::Failed: break;
    }
}

// The version decides more than the next stage: StartSecurityType and ReadSecurityResult look at
// it again, because only 3.8 confirms None and gives reasons.
void ClientSession::ReadVersion(ByteReader& in) {
    server_.version = NegotiateVersion(in.Bytes(12));
    const std::string answer = VersionText(server_.version);
    output_.insert(output_.end(), answer.begin(), answer.end());
    stage_ = server_.version == ProtocolVersion::V3_3 ? Stage::SecurityType33 : Stage::SecurityTypes;
}

void ClientSession::ReadSecurityTypes(ByteReader& in) {
    const std::size_t count = in.U8();
    if (count == 0) {
        // If the reason has not fully arrived, ReadServerText throws NeedMoreData before this
        // error exists, and the step repeats from the count.
        throw RfbError(ErrorKind::ConnectionRefused, "The server refused the connection: " + ReadServerText(in));
    }
    const std::uint8_t* offered = in.Bytes(count);
    const std::vector<std::uint8_t> types(offered, offered + count);
    // Kept for ReadVeNCryptSubtypes, which may have to tell whether another type would have
    // worked.
    server_.offeredTypes = types;
    const std::optional<std::uint8_t> chosen = ChooseSecurityType(types, options_.security);
    if (!chosen) {
        // Tries the choice again with the encryption requirement lifted. If a type can be chosen
        // then, that requirement alone stood in the way, and the error says so.
        SecurityPolicy unencrypted = options_.security;
        unencrypted.requireEncryption = false;
        if (options_.security.requireEncryption && ChooseSecurityType(types, unencrypted)) {
            ThrowEncryptionRequired(types);
        }
        ThrowUnsupportedSecurity(types);
    }
    output_.push_back(*chosen);
    StartSecurityType(*chosen);
}

// In 3.3 the type is a 4-byte number and the server has already decided, so no choice is sent
// back.
void ClientSession::ReadSecurityType33(ByteReader& in) {
    const std::uint32_t type = in.U32();
    if (type == 0) {
        throw RfbError(ErrorKind::ConnectionRefused, "The server refused the connection: " + ReadServerText(in));
    }
    // Capped and not cut off, so that 257 is named as 255 and not as 1. The checks below use the
    // full number, and a type that passes them is unchanged by the cap.
    const auto type8 = static_cast<std::uint8_t>(std::min<std::uint32_t>(type, 255));
    if (type != kSecurityNone && type != kSecurityVncAuth && type != kSecurityVeNCrypt) {
        ThrowUnsupportedSecurity({type8});
    }
    if (options_.security.requireEncryption && type != kSecurityVeNCrypt) ThrowEncryptionRequired({type8});
    StartSecurityType(type8);
}

// Both version paths meet here with a type already found acceptable; whatever is neither VNC
// authentication nor VeNCrypt is treated as None. Before 3.8 no result follows None, so ClientInit
// goes out at once.
void ClientSession::StartSecurityType(std::uint8_t type) {
    server_.securityType = type;
    if (type == kSecurityVncAuth) {
        stage_ = Stage::Challenge;
    } else if (type == kSecurityVeNCrypt) {
        stage_ = Stage::VeNCryptVersion;
    } else if (server_.version == ProtocolVersion::V3_8) {
        stage_ = Stage::SecurityResult;  // 3.8 confirms even no security
    } else {
        AfterSecurity();
    }
}

void ClientSession::ReadVeNCryptVersion(ByteReader& in) {
    const int major = in.U8();
    const int minor = in.U8();
    // 0.1 is refused, while 0.2 and 1.0 both pass and get the answer 0.2.
    if (major == 0 && minor < 2) {
        throw RfbError(ErrorKind::Unsupported, "The server speaks VeNCrypt 0." + std::to_string(minor) +
                                                   ", older than this viewer supports (0.2).");
    }
    output_.push_back(0);
    output_.push_back(2);
    stage_ = Stage::VeNCryptAck;
}

void ClientSession::ReadVeNCryptAck(ByteReader& in) {
    // Here 0 means accepted; in the sub-type answer that follows later it is 1.
    if (in.U8() != 0) throw RfbError(ErrorKind::Unsupported, "The server does not speak VeNCrypt 0.2.");
    stage_ = Stage::VeNCryptSubtypes;
}

void ClientSession::ReadVeNCryptSubtypes(ByteReader& in) {
    const std::size_t count = in.U8();
    // Asks for the whole list at once: with a count of 3 the step waits for 12 bytes instead of
    // running again for each entry.
    in.Need(count * 4);
    std::vector<std::uint32_t> subtypes;
    for (std::size_t i = 0; i < count; ++i) subtypes.push_back(in.U32());
    if (subtypes.empty()) throw RfbError(ErrorKind::ConnectionRefused, "The server offers no VeNCrypt sub-type.");
    SecurityPolicy policy = options_.security;
    // Plain needs a user name, so the listener is asked before the choice and whatever the options
    // held is replaced.
    policy.haveUser = listener_.GetUser().has_value();
    const std::optional<std::uint32_t> chosen = ChooseVeNCryptSubtype(subtypes, policy);
    if (!chosen) {
        // Repeats the first choice over the types offered then, without VeNCrypt but with the rest
        // of the policy, encryption requirement included. The result must be stored before the
        // throw, since the caller asks for it after the failure.
        SecurityPolicy withoutVeNCrypt = options_.security;
        withoutVeNCrypt.allowVeNCrypt = false;
        retryWithoutVeNCrypt_ = ChooseSecurityType(server_.offeredTypes, withoutVeNCrypt).has_value();
        std::string message = NoUsableSubtypeText(subtypes);
        if (options_.security.requireEncryption) message += " This session requires an encrypted connection.";
        throw RfbError(ErrorKind::Unsupported, message);
    }
    server_.veNCryptSubtype = *chosen;
    AppendU32(output_, *chosen);
    stage_ = Stage::VeNCryptSubtypeAck;
}

void ClientSession::ReadVeNCryptSubtypeAck(ByteReader& in) {
    if (in.U8() != 1) {
        throw RfbError(ErrorKind::ConnectionRefused,
                       "The server did not accept VeNCrypt " + VeNCryptSubtypeName(server_.veNCryptSubtype) + ".");
    }
    stage_ = Stage::TlsHandshake;
}

bool ClientSession::WantsTls() const { return stage_ == Stage::TlsHandshake; }

// Chooses the next stage by the accepted sub-type. A call in another stage does nothing.
void ClientSession::TlsStarted() {
    if (stage_ != Stage::TlsHandshake) return;
    try {
        if (server_.veNCryptSubtype == kVeNCryptX509Vnc) {
            stage_ = Stage::Challenge;
        } else {
            // VeNCrypt always confirms, after the credentials where Plain sends them.
            stage_ = server_.veNCryptSubtype == kVeNCryptX509Plain ? Stage::PlainCredentials : Stage::SecurityResult;
            wanted_ = 0;  // the credentials need no input
        }
        // Run here and not left to the next Feed: the server may be waiting for the credentials
        // and send nothing before them.
        Process();
    } catch (...) {
        Fail();
        throw;
    }
}

// Reads no input, so while the password is awaited the step can simply be repeated. A missing user
// name is sent as an empty one.
void ClientSession::SendPlainCredentials() {
    const std::optional<std::string> password =
        PasswordOrWait("The server asks for a user name and password and no password was given.");
    if (!password) return;
    const std::vector<std::uint8_t> credentials = PlainCredentials(listener_.GetUser().value_or(std::string()), *password);
    output_.insert(output_.end(), credentials.begin(), credentials.end());
    stage_ = Stage::SecurityResult;
}

void ClientSession::ReadChallenge(ByteReader& in) {
    in.Need(16);  // the whole challenge before the password is asked for
    const std::optional<std::string> password = PasswordOrWait("The server asks for a password and none was given.");
    if (!password) return;  // the challenge stays unread until PasswordReady
    std::array<std::uint8_t, 16> challenge{};
    std::copy_n(in.Bytes(16), 16, challenge.begin());
    const auto response = VncAuthResponse(challenge, *password);
    output_.insert(output_.end(), response.begin(), response.end());
    stage_ = Stage::SecurityResult;
}

void ClientSession::ReadSecurityResult(ByteReader& in) {
    // The reason is read only for 3.8: with older versions no text follows, and the session would
    // wait for one instead of reporting the failure. If the reason is cut short, the result is
    // read again with it.
    const std::uint32_t result = in.U32();
    if (result == 0) {
        AfterSecurity();
        return;
    }
    // Only 3.8 says why.
    const std::string reason = server_.version == ProtocolVersion::V3_8 ? ReadServerText(in) : std::string();
    // The server's own words come first, then the result code 2, and only then a cause inferred
    // from the kind of security in use.
    std::string message = "Authentication failed";
    if (!reason.empty()) {
        message += ": " + reason;
    } else if (result == 2) {
        message += ": too many attempts.";
    } else if (server_.securityType == kSecurityVncAuth || server_.veNCryptSubtype == kVeNCryptX509Vnc) {
        message += ": the password is wrong.";
    } else if (server_.veNCryptSubtype == kVeNCryptX509Plain) {
        message += ": the user name or password is wrong.";
    } else {
        message += ".";
    }
    throw RfbError(ErrorKind::AuthenticationFailed, message);
}

void ClientSession::AfterSecurity() {
    output_.push_back(options_.shared ? 1 : 0);  // ClientInit
    stage_ = Stage::ServerInit;
}

// Everything up to the name is read before any state changes, so a name that arrives late does not
// resize the desktop twice.
void ClientSession::ReadServerInit(ByteReader& in) {
    const int width = in.U16();
    const int height = in.U16();
    const PixelFormat format = ReadPixelFormat(in.Bytes(16));
    server_.name = ReadServerText(in);
    server_.format = format;
    ResizeDesktop(width, height);
    // ResizeDesktop set this, but the first size is not a resize within an update.
    resizedInUpdate_ = false;
    // The format and encodings go out before the first request, so that the first picture already
    // comes in them. server_.format keeps what the server named.
    AppendSetPixelFormat(output_, kViewerPixelFormat);
    SendEncodings(options_.encodings);
    // Not incremental: the framebuffer holds nothing yet that changes could build on.
    AppendUpdateRequest(output_, false, Rect{0, 0, width, height});
    // Set before the callbacks, so that a listener can already send messages from OnConnected.
    stage_ = Stage::Message;
    listener_.OnConnected(server_);
    listener_.OnScreensChanged(screens_);
}

void ClientSession::ResizeDesktop(int width, int height) {
    // Both limits are inclusive: 16384x4096 is exactly 2^26 pixels and passes, 16384x4097 does
    // not. The sides are checked first, so the casts never see a negative number.
    if (width <= 0 || height <= 0 || width > kMaxDesktopSide || height > kMaxDesktopSide ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxDesktopPixels) {
        ThrowProtocolError("The server's desktop has an impossible size: " + std::to_string(width) + "x" +
                           std::to_string(height) + ".");
    }
    framebuffer_ = listener_.ResizeFramebuffer(width, height);
    // Rectangles are later checked against this buffer and requests use the server's size, so the
    // two must agree. The new size is recorded only once they do.
    if (framebuffer_.Width() != width || framebuffer_.Height() != height) {
        ThrowProtocolError("No framebuffer of " + std::to_string(width) + "x" + std::to_string(height) + ".");
    }
    server_.width = width;
    server_.height = height;
    // Assumes one screen covering everything; a layout the server sends must be stored after this
    // call or it is lost.
    screens_ = {Screen{0, Rect{0, 0, width, height}, 0}};
    resizedInUpdate_ = true;
}

void ClientSession::ReadMessage(ByteReader& in) {
    const std::uint8_t type = in.U8();
    switch (type) {
        case 0: {  // FramebufferUpdate
            in.Skip(1);
            rectsLeft_ = in.U16();
            resizedInUpdate_ = false;
            stage_ = Stage::RectHeader;
            // An update may be empty. It has to end here, because FinishRect would count down from
            // 0 and wrap around.
            if (rectsLeft_ == 0) EndUpdate();
            break;
        }
        case 1: {  // SetColourMapEntries: meaningless in true colour
            in.Skip(1);
            in.Skip(2);
            const std::size_t count = in.U16();
            // Each entry is three 16-bit colour values, so 256 entries are 1536 bytes. They must
            // be passed over to find the next message.
            in.Skip(count * 6);
            break;
        }
        case 2:  // Bell: a burst at hand is read and told once (the window rings at most once a second)
            in.SkipRun(2);
            listener_.OnBell();
            break;
        case kMessageEndOfContinuousUpdates: flow_.OnEndOfContinuousUpdates(output_, Desktop()); break;
        // ReadFence runs first, so a fence cut short is not answered. A true result stops Process
        // after this message, with the following bytes kept for OutputSent.
        case kMessageFence: awaitsSend_ = flow_.OnFence(output_, ReadFence(in)); break;
        case 3: {  // ServerCutText
            in.Skip(3);
            const std::uint32_t length = in.U32();
            if (length & 0x80000000u) {  // negative: the extended clipboard
                // The size is the length negated in unsigned arithmetic: 0xFFFFFFF0, or -16, gives
                // 16. Unsigned negation is also defined for 0x80000000, which stays as it is.
                ReadExtendedClipboard(in, 0u - length);
                break;
            }
            // Decided from the length alone. Reading such a text normally would first collect all
            // of it in input_.
            if (length > options_.maxCutText) {
                cutTextLeft_ = length;
                stage_ = Stage::SkipCutText;
                listener_.OnCutTextTooLong(length);
                break;
            }
            const std::uint8_t* text = in.Bytes(length);
            // The view points into input_ and holds only during the call; a listener that keeps
            // the text must copy it.
            listener_.OnCutText(std::string_view(reinterpret_cast<const char*>(text), length));
            break;
        }
        default:
            ThrowProtocolError("The server sent a message of unknown type " + std::to_string(type) + ".");
    }
    // An update ends (EndUpdate) and a skipped text ends later.
    if (type != 0 && stage_ == Stage::Message) flow_.OnMessageDone(output_);
}

void ClientSession::ReadExtendedClipboard(ByteReader& in, std::uint32_t size) {
    // Every extended clipboard message starts with its 4 bytes of flags: a
    // shorter one (a length of -1 to -3, or 0x80000000 itself) is not one,
    // and what follows it cannot be read as messages.
    if (size < 4 || size > 0x7FFFFFFFu) ThrowProtocolError("The server sent a malformed clipboard message.");
    if (size > CompressedLimit(options_.maxCutText + 5) + 64) {
        // The flags have not been read yet, so the whole size, their 4 bytes included, is left to
        // skip.
        cutTextLeft_ = size;  // nothing this viewer asked for or can take
        stage_ = Stage::SkipCutText;
        listener_.OnCutTextTooLong(size);
        return;
    }
    const std::uint32_t flags = in.U32();
    const std::uint8_t* data = in.Bytes(size - 4);
    const std::size_t dataSize = size - 4;
    using namespace clipboard;
    // Tested first because a caps message also carries the bits of the actions the server
    // supports; tested later, it could be taken for a request or a notice.
    if (flags & kCaps) {
        serverClipboardFlags_ = flags | kCaps;
        // Without a stated limit this becomes 0, which ProvideClipboard takes as no limit.
        serverTextLimit_ = ReadClipboardTextLimit(flags, data, dataSize).value_or(0);
        AppendClipboardCaps(output_, static_cast<std::uint32_t>(options_.maxCutText));
    } else if (flags & kRequest) {
        if (flags & kText) ProvideClipboard();
    } else if (flags & kPeek) {
        AppendClipboardFlags(output_, kNotify | (localClipboard_ ? kText : 0));
    } else if (flags & kNotify) {
        // The text is fetched as soon as it is announced, but only if the server's caps say it
        // answers requests.
        if ((flags & kText) && (serverClipboardFlags_ & kRequest)) AppendClipboardFlags(output_, kRequest | kText);
    } else if (flags & kProvide) {
        // Where no text comes out of the data, the listener hears nothing.
        if (const auto text = ReadClipboardText(flags, data, dataSize, options_.maxCutText)) {
            listener_.OnClipboardText(*text);
        }
    }
}

void ClientSession::ProvideClipboard() {
    if (!localClipboard_) return;
    // The limit counts the text as sent: CR LF line ends and a closing NUL.
    const std::size_t sentSize =
        localClipboard_->size() + static_cast<std::size_t>(std::count(localClipboard_->begin(), localClipboard_->end(), '\n')) + 1;
    // For "a\nb" the size is 3 + 1 + 1 = 5. A text over the limit is dropped without a word to the
    // server; it stays in localClipboard_.
    if (serverTextLimit_ != 0 && sentSize > serverTextLimit_) return;  // more than the server takes
    AppendClipboardProvide(output_, *localClipboard_);
}

void ClientSession::SendClipboardText(std::string_view utf8) {
    if (!IsConnected() || !HasExtendedClipboard()) return;
    // Kept because the server's request for it comes in a later message, answered by
    // ProvideClipboard.
    localClipboard_ = std::string(utf8);
    if (serverClipboardFlags_ & clipboard::kNotify) {
        AppendClipboardFlags(output_, clipboard::kNotify | clipboard::kText);
        return;
    }
    // A server that takes no notices (LibVNCServer) hands provided text to
    // a hook that older server programs, x11vnc among them, never set: the
    // Latin-1 cut text goes first for them, the UTF-8 text after it for the
    // programs that read it, so that they end with the whole text.
    AppendClientCutText(output_, Latin1FromUtf8(*localClipboard_));
    if (serverClipboardFlags_ & clipboard::kProvide) ProvideClipboard();
}

void ClientSession::SkipCutText(ByteReader& in) {
    // Need throws here. Returning with nothing skipped would make Process call this step again
    // without end.
    if (in.Remaining() == 0) in.Need(1);
    // Takes what is there, so the text never piles up: with 100 bytes left and 60 at hand, 40
    // remain for the next call. Bytes beyond the text are left for the next message.
    const std::size_t count = std::min<std::size_t>(in.Remaining(), cutTextLeft_);
    in.Skip(count);
    cutTextLeft_ -= static_cast<std::uint32_t>(count);
    if (cutTextLeft_ == 0) {
        stage_ = Stage::Message;
        flow_.OnMessageDone(output_);
    }
}

// Makes a decoder at the first use of its encoding and keeps it for the session, because RFB's
// zlib streams run on from one rectangle to the next. The map holds pointers, so currentDecoder_
// stays valid when others are added.
Decoder& ClientSession::DecoderFor(std::int32_t number) {
    auto found = decoders_.find(number);
    if (found != decoders_.end()) return *found->second;
    // Passes the address of zywrleLevel_, not its value. The address holds because a session
    // cannot be copied or moved.
    std::unique_ptr<Decoder> decoder = MakeDecoder(number, options_.jpeg, &zywrleLevel_);
    if (!decoder) {
        throw RfbError(ErrorKind::Unsupported,
                       "The server used encoding " + std::to_string(number) + ", which this viewer does not support.");
    }
    return *decoders_.emplace(number, std::move(decoder)).first->second;
}

// Pseudo-encodings are finished within this step and counted by FinishRect; a rectangle with
// pixels goes on to ReadRectBody, which counts it when its last bytes are decoded.
void ClientSession::ReadRectHeader(ByteReader& in) {
    Rect rect;
    rect.x = in.U16();
    rect.y = in.U16();
    rect.width = in.U16();
    rect.height = in.U16();
    const std::int32_t number = in.S32();
    switch (number) {
        // Ends the update whatever rectsLeft_ still says, for servers that do not know the number
        // of rectangles when they start.
        case encoding::kLastRect: EndUpdate(); return;
        case encoding::kDesktopSize:
            ResizeDesktop(rect.width, rect.height);
            listener_.OnScreensChanged(screens_);
            break;
        case encoding::kExtendedDesktopSize: {
            // x: why it was sent; y: how this viewer's request ended.
            std::vector<Screen> layout = ReadScreenLayout(in);
            serverHasExtendedDesktopSize_ = true;
            // Only a real change of size replaces the framebuffer; a message about the layout
            // alone keeps the picture. The layout is stored afterwards, since ResizeDesktop resets
            // screens_.
            if (rect.width != server_.width || rect.height != server_.height) ResizeDesktop(rect.width, rect.height);
            if (!layout.empty()) screens_ = std::move(layout);
            listener_.OnScreensChanged(screens_);
            if (rect.x == kResizeReasonThisClient) listener_.OnDesktopSizeAnswer(rect.y);
            break;
        }
        case encoding::kCursor: listener_.OnCursor(ReadRichCursor(in, rect)); break;
        case encoding::kXCursor: listener_.OnCursor(ReadXCursor(in, rect)); break;
        default: {
            Decoder& decoder = DecoderFor(number);
            // Checked against the buffer as it is now, which a resize earlier in the same update
            // may have replaced. Decoders draw straight into it.
            if (!framebuffer_.Contains(rect)) {
                ThrowProtocolError("The server sent a " + std::to_string(rect.width) + "x" +
                                   std::to_string(rect.height) + " rectangle at " + std::to_string(rect.x) + "," +
                                   std::to_string(rect.y) + ", outside its " + std::to_string(server_.width) + "x" +
                                   std::to_string(server_.height) + " desktop.");
            }
            decoder.Begin(rect);
            currentDecoder_ = &decoder;
            currentRect_ = rect;
            stage_ = Stage::RectBody;
            return;
        }
    }
    FinishRect();
}

void ClientSession::ReadRectBody(ByteReader& in) {
    // False means the rectangle is not complete yet: the stage stays, and the decoder goes on
    // where it stopped.
    if (!currentDecoder_->Step(in, framebuffer_)) return;
    currentDecoder_ = nullptr;
    stage_ = Stage::RectHeader;
    // An empty rectangle goes through its decoder like the others, but there is nothing to redraw.
    if (!currentRect_.Empty()) listener_.OnDamage(currentRect_);
    FinishRect();
}

// Needs at least one rectangle left, which holds because ReadMessage ends an empty update itself.
void ClientSession::FinishRect() {
    if (--rectsLeft_ == 0) EndUpdate();
}

// Reached after the last rectangle, on LastRect and for an empty update. OnMessageDone is called
// here because ReadMessage leaves it out for updates.
void ClientSession::EndUpdate() {
    stage_ = Stage::Message;
    rectsLeft_ = 0;
    listener_.OnUpdateEnd();
    if (resizedInUpdate_) flow_.OnDesktopResized(output_, Desktop());
    // Where the server pushes updates, only a resize needs a whole new picture.
    if (options_.requestUpdates && (!flow_.Continuous() || resizedInUpdate_)) {
        // Normally asks for changes only; after a resize the new buffer is blank to the session,
        // so the whole picture is requested. With continuous updates and no resize, nothing is
        // sent.
        AppendUpdateRequest(output_, !resizedInUpdate_, Desktop());
    }
    resizedInUpdate_ = false;
    flow_.OnMessageDone(output_);
}

void ClientSession::SendKey(std::uint32_t keysym, bool down) {
    if (IsConnected()) AppendKeyEvent(output_, keysym, down);
}

void ClientSession::SendPointer(int x, int y, std::uint8_t buttons) {
    if (!IsConnected()) return;
    // A pointer dragged outside is held at the edge: on a desktop 1920 wide, -5 becomes 0 and 1920
    // becomes 1919. ResizeDesktop admits no side below 1, so the upper bound is never below the
    // lower.
    AppendPointerEvent(output_, std::clamp(x, 0, server_.width - 1), std::clamp(y, 0, server_.height - 1), buttons);
}

void ClientSession::SendCutText(std::string_view latin1) {
    if (IsConnected()) AppendClientCutText(output_, latin1);
}

void ClientSession::RequestUpdate(bool incremental) {
    if (IsConnected()) AppendUpdateRequest(output_, incremental, Rect{0, 0, server_.width, server_.height});
}

void ClientSession::SetEncodings(const std::vector<std::int32_t>& encodings) {
    // Stored even before the connection is up; ReadServerInit then sends this list.
    options_.encodings = encodings;
    if (IsConnected()) SendEncodings(encodings);
}

void ClientSession::RequestDesktopSize(int width, int height) {
    if (!CanResizeDesktop()) return;
    // Changes nothing locally: the size and screens follow only when the server sends an
    // ExtendedDesktopSize rectangle.
    AppendSetDesktopSize(output_, width, height, LayoutForSize(screens_, width, height));
}

// Lists of encodings must go out through here, so that flow_ and zywrleLevel_ match what the
// server was last told.
void ClientSession::SendEncodings(const std::vector<std::int32_t>& encodings) {
    AppendSetEncodings(output_, encodings);
    flow_.SetOffered(std::find(encodings.begin(), encodings.end(), encoding::kContinuousUpdates) != encodings.end());
    zywrleLevel_ = ZywrleLevel(encodings);
}

}  // namespace rfb
