/*
 * Walks the marker segments at the front of a JPEG and turns its frame header into a size or a
 * fault, without decoding picture data. JpegFits calls ReadJpegFrame, which hands the frame
 * segment to ReadFrame and then walks on to the first scan, so a fault found later still replaces
 * a good frame. The input is only read, and no state is kept between calls.
 */
#include "rfb/JpegHeader.h"

namespace rfb {
namespace {

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kTem = 0x01;
constexpr std::uint8_t kBaseline = 0xC0;
constexpr std::uint8_t kExtendedSequential = 0xC1;

// SOF0..SOF15 share C0-CF with DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers without a length: TEM and the restart markers.
bool IsStandalone(std::uint8_t marker) { return marker == kTem || (marker >= 0xD0 && marker <= 0xD7); }

// The size and component count stay 0, so a faulty result never carries a usable size.
JpegFrame Fault(JpegFault fault) {
    JpegFrame frame;
    frame.fault = fault;
    return frame;
}

// The SOF segment's fields, `body` after its length: precision, height,
// width, component count, then three bytes a component.
JpegFrame ReadFrame(std::uint8_t marker, const std::uint8_t* body, std::size_t length) {
    if (marker != kBaseline && marker != kExtendedSequential) return Fault(JpegFault::UnsupportedFrame);
    if (length < 6) return Fault(JpegFault::BadFrame);
    if (body[0] != 8) return Fault(JpegFault::UnsupportedFrame);
    JpegFrame frame;
    frame.height = (body[1] << 8) | body[2];
    frame.width = (body[3] << 8) | body[4];
    frame.components = body[5];
    // Height 0 would leave it to a DNL marker after the scan: no fixed size.
    if (frame.width == 0 || frame.height == 0) return Fault(JpegFault::BadFrame);
    if (frame.components != 1 && frame.components != 3) return Fault(JpegFault::BadFrame);
    // One component needs exactly 9 bytes and three need 15. This equality also keeps the loop's
    // reads of body inside the segment.
    if (length != 6 + 3 * static_cast<std::size_t>(frame.components)) return Fault(JpegFault::BadFrame);
    for (int i = 0; i < frame.components; ++i) {
        const std::uint8_t sampling = body[6 + 3 * i + 1];
        const std::uint8_t table = body[6 + 3 * i + 2];
        // One byte packs both factors: 0x21 gives horizontal 2 and vertical 1.
        const int horizontal = sampling >> 4;
        const int vertical = sampling & 0x0F;
        if (horizontal < 1 || horizontal > 4 || vertical < 1 || vertical > 4 || table > 3) {
            return Fault(JpegFault::BadFrame);
        }
    }
    return frame;
}

}  // namespace

JpegFrame ReadJpegFrame(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != 0xFF || data[1] != kSoi) return Fault(JpegFault::NoStart);
    std::size_t at = 2;
    JpegFrame frame = Fault(JpegFault::NoFrame);
    bool haveFrame = false;
    while (true) {
        if (at >= size) return Fault(JpegFault::Truncated);
        if (data[at] != 0xFF) return Fault(JpegFault::BadMarker);
        while (at < size && data[at] == 0xFF) ++at;  // fill bytes may precede a marker
        if (at >= size) return Fault(JpegFault::Truncated);
        const std::uint8_t marker = data[at++];
        if (marker == 0x00 || marker == kSoi) return Fault(JpegFault::BadMarker);
        // An end marker before any scan is a fault either way; haveFrame only decides which one.
        if (marker == kEoi) return haveFrame ? Fault(JpegFault::Truncated) : Fault(JpegFault::NoFrame);
        if (IsStandalone(marker)) continue;
        if (marker == kSos && !haveFrame) return Fault(JpegFault::NoFrame);
        if (size - at < 2) return Fault(JpegFault::Truncated);
        // The length counts its own two bytes, so 17 means 15 bytes of body. Below 2, the length -
        // 2 passed to ReadFrame would wrap to a huge value.
        const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
        if (length < 2) return Fault(JpegFault::BadMarker);
        if (length > size - at) return Fault(JpegFault::Truncated);
        // The scan segment's length has been checked by now, but neither its fields nor the
        // compressed data behind it are looked at.
        if (marker == kSos) return frame;
        if (IsFrameMarker(marker)) {
            if (haveFrame) return Fault(JpegFault::SecondFrame);
            frame = ReadFrame(marker, data + at + 2, length - 2);
            if (frame.fault != JpegFault::None) return frame;
            haveFrame = true;
        }
        at += length;
    }
}

bool JpegFits(const std::uint8_t* data, std::size_t size, int width, int height) {
    const JpegFrame frame = ReadJpegFrame(data, size);
    return frame.fault == JpegFault::None && frame.width == width && frame.height == height;
}

}  // namespace rfb
