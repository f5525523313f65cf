#pragma once

// Continuous updates and fences, the RFB flow-control extensions
// (pseudo-encodings ContinuousUpdates -313 and Fence -312). A server that
// has them says so once the viewer lists them: it sends EndOfContinuousUpdates
// and a Fence request. From then on the viewer turns continuous updates on
// for the whole desktop and the server pushes each update as soon as it has
// one, instead of waiting for a request per update; it paces itself by the
// fences it sends, which the viewer answers in order with what it read.
// Without them the session keeps asking for each update.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rfb/ByteReader.h"
#include "rfb/PixelBuffer.h"

namespace rfb {

namespace fence {
inline constexpr std::uint32_t kBlockBefore = 1u << 0;  // answer only once everything before it took effect
inline constexpr std::uint32_t kBlockAfter = 1u << 1;   // nothing after it takes effect before the answer
inline constexpr std::uint32_t kSyncNext = 1u << 2;     // answer once the message after it took effect
inline constexpr std::uint32_t kRequest = 1u << 31;     // a request, not an answer
inline constexpr std::uint32_t kSupported = kBlockBefore | kBlockAfter | kSyncNext;
inline constexpr std::size_t kMaxPayload = 64;
}  // namespace fence

inline constexpr std::uint8_t kMessageEndOfContinuousUpdates = 150;  // server; the client's EnableContinuousUpdates
inline constexpr std::uint8_t kMessageFence = 248;                   // both ways

struct Fence {
    std::uint32_t flags = 0;
    std::vector<std::uint8_t> payload;  // at most fence::kMaxPayload bytes
    bool operator==(const Fence&) const = default;
};

// A Fence message after its type byte: 3 bytes of padding, flags, length,
// payload. A payload over 64 bytes is a protocol error.
Fence ReadFence(ByteReader& in);

void AppendFence(std::vector<std::uint8_t>& out, const Fence& fence);
void AppendEnableContinuousUpdates(std::vector<std::uint8_t>& out, bool enable, const Rect& area);

// What the session does about update requests and fences; appends the
// client messages that follow to `out`.
class UpdateFlow {
public:
    // Whether the viewer listed the pseudo-encodings (set with SetEncodings).
    void SetOffered(bool offered) { offered_ = offered; }

    // EndOfContinuousUpdates: the first one says the server has them, and
    // they are turned on for `desktop`; a later one says the server stopped
    // them, and the session asks for the next update itself again.
    void OnEndOfContinuousUpdates(std::vector<std::uint8_t>& out, const Rect& desktop);
    // A request is answered with the flags it asked for that this viewer
    // supports (all three) and its payload: at once, or with SyncNext once
    // the next message has been handled. An answer needs no reply. True
    // when the answer just queued has BlockAfter: nothing after the fence
    // may be handled before that answer has been sent.
    bool OnFence(std::vector<std::uint8_t>& out, const Fence& fence);
    // Called after each whole server message has taken effect.
    void OnMessageDone(std::vector<std::uint8_t>& out);
    // The desktop changed size: continuous updates follow the new area.
    void OnDesktopResized(std::vector<std::uint8_t>& out, const Rect& desktop);

    // Whether the server pushes updates: no request after each update.
    bool Continuous() const { return continuous_; }
    bool ServerHasContinuousUpdates() const { return serverHasContinuous_; }
    bool ServerHasFences() const { return serverHasFences_; }

private:
    bool offered_ = false;
    bool serverHasContinuous_ = false;
    bool serverHasFences_ = false;
    bool continuous_ = false;
    bool syncPending_ = false;   // a SyncNext answer waits for the next message
    bool syncArmed_ = false;     // ... and that message has begun
    Fence syncAnswer_;
};

}  // namespace rfb
