// Feeds arbitrary server bytes to a client session, once whole and once in
// pieces whose sizes the input chooses, and checks that both end alike:
// same error or none, same bytes sent, same pixels. A resumed step must not
// differ from an uninterrupted one.
//
// Input: a mode byte, then the server's bytes. Mode bit 0 set: the session is
// first taken past the handshake of a 64x48 desktop. Bits 1-7: the piece size
// (0: single bytes up to 127). The session offers continuous updates and
// fences, and asks for a resize at the end where the server allows it.

#include <cstdint>
#include <optional>
#include <string>

#include "tests/fuzz/RfbFuzzSupport.h"

namespace {

struct Result {
    std::optional<std::string> error;
    std::vector<std::uint8_t> output;
    std::vector<std::uint32_t> pixels;
    int updates = 0;
};

Result Run(const std::uint8_t* data, std::size_t size, bool connected, std::size_t piece) {
    rfb_fuzz::FuzzListener listener;
    listener.password = "pw";
    rfb_fuzz::CheckingJpeg jpeg;
    rfb::SessionOptions options;
    options.jpeg = &jpeg;
    options.maxCutText = 256;
    options.encodings = rfb::PreferredEncodings({.continuousUpdates = true});
    rfb::ClientSession session(options, listener);
    Result result;
    try {
        if (connected) rfb_test::FeedInPieces(session, rfb_test::HandshakeNone38(64, 48), 0);
        for (std::size_t at = 0; at < size; at += piece) {
            session.Feed(data + at, std::min(piece, size - at));
            while (session.AwaitsSend()) session.OutputSent();
        }
    } catch (const rfb::RfbError& error) {
        result.error = error.what();
        rfb_fuzz::Require(session.HasFailed());
    }
    if (session.CanResizeDesktop()) session.RequestDesktopSize(40, 30);
    result.output = session.TakeOutput();
    if (listener.framebuffer) result.pixels = listener.framebuffer->Pixels();
    result.updates = listener.updates;
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool connected = data[0] & 1;
    const std::size_t piece = (data[0] >> 1) == 0 ? 1 : (data[0] >> 1);
    const Result whole = Run(data + 1, size - 1, connected, size);
    const Result pieces = Run(data + 1, size - 1, connected, piece);
    rfb_fuzz::Require(whole.error == pieces.error);
    rfb_fuzz::Require(whole.output == pieces.output);
    rfb_fuzz::Require(whole.pixels == pieces.pixels);
    rfb_fuzz::Require(whole.updates == pieces.updates);
    return 0;
}
