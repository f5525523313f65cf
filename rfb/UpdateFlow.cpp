#include "rfb/UpdateFlow.h"

#include <string>

#include "rfb/ClientMessages.h"
#include "rfb/RfbError.h"
#include "rfb/WireWriter.h"

namespace rfb {

using namespace wire;

Fence ReadFence(ByteReader& in) {
    in.Skip(3);
    Fence fence;
    fence.flags = in.U32();
    const std::size_t length = in.U8();
    if (length > fence::kMaxPayload) {
        ThrowProtocolError("The server sent a fence message with " + std::to_string(length) +
                           " bytes of data; at most 64 are allowed.");
    }
    const std::uint8_t* payload = in.Bytes(length);
    fence.payload.assign(payload, payload + length);
    return fence;
}

void AppendFence(std::vector<std::uint8_t>& out, const Fence& fence) {
    U8(out, kMessageFence);
    out.insert(out.end(), 3, 0);
    U32(out, fence.flags);
    U8(out, static_cast<unsigned>(fence.payload.size()));
    out.insert(out.end(), fence.payload.begin(), fence.payload.end());
}

void AppendEnableContinuousUpdates(std::vector<std::uint8_t>& out, bool enable, const Rect& area) {
    U8(out, kMessageEndOfContinuousUpdates);
    U8(out, enable ? 1 : 0);
    U16(out, Clamp16(area.x));
    U16(out, Clamp16(area.y));
    U16(out, Clamp16(area.width));
    U16(out, Clamp16(area.height));
}

void UpdateFlow::OnEndOfContinuousUpdates(std::vector<std::uint8_t>& out, const Rect& desktop) {
    if (!serverHasContinuous_) {
        serverHasContinuous_ = true;
        if (!offered_) return;  // not ours to turn on: the server answers a list sent before
        continuous_ = true;
        AppendEnableContinuousUpdates(out, true, desktop);
        return;
    }
    if (continuous_) {
        // The server stopped pushing: ask again, or the picture stands still.
        continuous_ = false;
        AppendUpdateRequest(out, true, desktop);
    }
}

bool UpdateFlow::OnFence(std::vector<std::uint8_t>& out, const Fence& fence) {
    serverHasFences_ = true;
    // A fence is itself the message after an earlier SyncNext fence.
    if (syncPending_ && syncArmed_) {
        AppendFence(out, syncAnswer_);
        syncPending_ = false;
    }
    if (!(fence.flags & fence::kRequest)) return false;  // an answer; this viewer asks for none
    Fence answer{fence.flags & fence::kSupported, fence.payload};
    if (answer.flags & fence::kSyncNext) {
        syncPending_ = true;
        syncArmed_ = false;
        syncAnswer_ = std::move(answer);
        return false;
    }
    // Messages are handled one after the other: what came before has taken
    // effect (BlockBefore). BlockAfter: the session stops until it is sent.
    AppendFence(out, answer);
    return (answer.flags & fence::kBlockAfter) != 0;
}

void UpdateFlow::OnMessageDone(std::vector<std::uint8_t>& out) {
    if (!syncPending_) return;
    if (!syncArmed_) {  // the fence's own message
        syncArmed_ = true;
        return;
    }
    AppendFence(out, syncAnswer_);
    syncPending_ = false;
}

void UpdateFlow::OnDesktopResized(std::vector<std::uint8_t>& out, const Rect& desktop) {
    if (continuous_) AppendEnableContinuousUpdates(out, true, desktop);
}

}  // namespace rfb
