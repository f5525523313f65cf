// Decodes arbitrary rectangles of one encoding (FUZZ_ENCODING, set by the
// build) into a 64x48 framebuffer. A decoder may reject the data but must not
// crash, hang or write outside the framebuffer (the sanitizers watch).
//
// Input: a mode byte, x, y, width, height of the first rectangle, then its
// data. Mode bit 0 set, for the zlib-based encodings: the harness compresses
// the data itself, so that the decoder behind the zlib stream is reached.
// Bits 1-2: extra rectangles in the update (their headers are in the data).
// Bits 3-7: feed in pieces of that size (0: whole). For ZYWRLE the top two
// bits of the height byte choose the wavelet level.

#include <cstdint>

#include "rfb/Encodings.h"
#include "tests/fuzz/RfbFuzzSupport.h"

namespace {

using rfb_test::Bytes;
namespace enc = rfb::encoding;

void AppendCompactLength(Bytes& out, std::size_t length) {
    out.U8((length & 0x7F) | (length > 0x7F ? 0x80 : 0));
    if (length > 0x7F) {
        out.U8(((length >> 7) & 0x7F) | (length > 0x3FFF ? 0x80 : 0));
        if (length > 0x3FFF) out.U8((length >> 14) & 0xFF);
    }
}

// A Tight rectangle built from the input: control, filter and palette as
// given, then the rest as the filter's data, compressed unless short.
void AppendTight(Bytes& out, const std::uint8_t* data, std::size_t size, rfb_test::Deflater (&streams)[4]) {
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const std::uint8_t control = next() & 0x7F;  // basic compression only
    out.U8(control);
    for (int i = 0; i < 4; ++i) {
        if (control & (1 << i)) {
            streams[i].~Deflater();
            new (&streams[i]) rfb_test::Deflater();
        }
    }
    if (control & 0x40) {
        const std::uint8_t filter = next() % 3;
        out.U8(filter);
        if (filter == 1) {
            const std::uint8_t colours = next();
            out.U8(colours);
            for (int i = 0; i < 3 * (colours + 1); ++i) out.U8(next());
        }
    }
    const std::vector<std::uint8_t> rest(data + std::min(at, size), data + size);
    if (rest.size() < 12) {
        out.Raw(rest);
        return;
    }
    const auto block = streams[(control >> 4) & 3].Block(rest);
    AppendCompactLength(out, block.size());
    out.Raw(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t mode = data[0];
    const int x = data[1] % 70;
    const int y = data[2] % 52;
    const int width = data[3] % 80;
    const int height = data[4] % 60;
    const std::uint8_t* rest = data + 5;
    const std::size_t restSize = size - 5;

    Bytes update;
    update.UpdateHeader(1 + ((mode >> 1) & 3)).RectHeader(x, y, width, height, FUZZ_ENCODING);
    const bool compress = (mode & 1) != 0;
    if (compress && (FUZZ_ENCODING == enc::kZlib || FUZZ_ENCODING == enc::kZrle || FUZZ_ENCODING == enc::kZywrle)) {
        rfb_test::Deflater stream;
        const auto block = stream.Block(std::vector<std::uint8_t>(rest, rest + restSize));
        update.U32(static_cast<std::uint32_t>(block.size())).Raw(block);
    } else if (compress && FUZZ_ENCODING == enc::kTight) {
        rfb_test::Deflater streams[4];
        AppendTight(update, rest, restSize, streams);
    } else {
        update.Raw(std::vector<std::uint8_t>(rest, rest + restSize));
    }

    rfb_fuzz::FuzzListener listener;
    rfb_fuzz::CheckingJpeg jpeg;
    rfb::SessionOptions options;
    options.jpeg = &jpeg;
    if (FUZZ_ENCODING == enc::kZywrle) {
        // The height byte's top bits pick the wavelet level: none sent (1),
        // quality 1 (3), quality 4 (2), quality 9 (1).
        const int quality[] = {-1, 1, 4, 9};
        options.encodings = {enc::kZywrle};
        if (quality[data[4] >> 6] >= 0) options.encodings.push_back(enc::kQualityLevel0 + quality[data[4] >> 6]);
    }
    rfb::ClientSession session(options, listener);
    rfb_test::FeedInPieces(session, rfb_test::HandshakeNone38(64, 48), 0);
    try {
        rfb_test::FeedInPieces(session, update, mode >> 3);
    } catch (const rfb::RfbError&) {
        rfb_fuzz::Require(session.HasFailed());
    }
    return 0;
}
