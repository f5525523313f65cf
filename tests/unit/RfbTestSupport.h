#pragma once

// Helpers of the RFB tests: a builder for the bytes a server sends, a
// listener that records what the session reports, and a session that is
// already past the handshake.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rfb/ClientSession.h"

namespace rfb_test {

// Bytes in network order, built by chaining.
class Bytes {
public:
    Bytes& U8(unsigned value) {
        data_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    Bytes& U16(unsigned value) { return U8(value >> 8).U8(value & 0xFF); }
    Bytes& U32(std::uint32_t value) { return U16(value >> 16).U16(value & 0xFFFF); }
    Bytes& S32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    Bytes& Text(const std::string& text) {
        data_.insert(data_.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& Raw(const std::vector<std::uint8_t>& bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A 32-bit pixel 0x00RRGGBB as the viewer's format puts it on the wire.
    Bytes& Pixel(std::uint32_t pixel) { return U8(pixel & 0xFF).U8((pixel >> 8) & 0xFF).U8((pixel >> 16) & 0xFF).U8(0); }
    // A 3-byte pixel as ZRLE sends it: B, G, R.
    Bytes& Cpixel(std::uint32_t pixel) { return U8(pixel & 0xFF).U8((pixel >> 8) & 0xFF).U8((pixel >> 16) & 0xFF); }
    // A 3-byte colour as Tight sends it: R, G, B.
    Bytes& Tpixel(std::uint32_t pixel) { return U8((pixel >> 16) & 0xFF).U8((pixel >> 8) & 0xFF).U8(pixel & 0xFF); }
    Bytes& RectHeader(int x, int y, int width, int height, std::int32_t encoding) {
        return U16(x).U16(y).U16(width).U16(height).S32(encoding);
    }
    Bytes& UpdateHeader(int rects) { return U8(0).U8(0).U16(rects); }
    // ServerInit with the usual 32-bit format of a server and a name.
    Bytes& ServerInit(int width, int height, const std::string& name) {
        U16(width).U16(height);
        U8(32).U8(24).U8(0).U8(1).U16(255).U16(255).U16(255).U8(16).U8(8).U8(0).U8(0).U8(0).U8(0);
        return U32(static_cast<std::uint32_t>(name.size())).Text(name);
    }

    const std::vector<std::uint8_t>& Data() const { return data_; }
    operator const std::vector<std::uint8_t>&() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

class RecordingListener : public rfb::SessionListener {
public:
    std::optional<std::string> password;
    std::optional<std::string> user;  // for VeNCrypt's Plain
    int maxSide = 4096;  // refuse bigger framebuffers, as a viewer short of memory would

    std::unique_ptr<rfb::OwnedPixelBuffer> framebuffer;
    std::vector<std::string> events;
    std::optional<rfb::ServerInfo> server;
    std::vector<rfb::Screen> screens;
    std::vector<rfb::Rect> damage;
    std::vector<std::string> cutTexts;
    std::vector<std::string> clipboardTexts;  // through the extended clipboard
    std::vector<std::size_t> tooLongCutTexts;  // announced lengths of the texts skipped
    std::vector<rfb::CursorShape> cursors;
    int passwordRequests = 0;
    int updates = 0;
    int bells = 0;
    std::vector<int> desktopSizeAnswers;  // statuses of answers to SetDesktopSize

    std::optional<std::string> GetPassword() override {
        ++passwordRequests;
        return password;
    }
    std::optional<std::string> GetUser() override { return user; }
    rfb::PixelBuffer ResizeFramebuffer(int width, int height) override {
        if (width > maxSide || height > maxSide) return rfb::PixelBuffer();
        framebuffer = std::make_unique<rfb::OwnedPixelBuffer>(width, height);
        events.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
        return framebuffer->View();
    }
    void OnConnected(const rfb::ServerInfo& info) override { server = info; }
    void OnScreensChanged(const std::vector<rfb::Screen>& layout) override { screens = layout; }
    void OnDamage(const rfb::Rect& rect) override { damage.push_back(rect); }
    void OnUpdateEnd() override { ++updates; }
    void OnBell() override { ++bells; }
    void OnClipboardText(std::string_view utf8) override { clipboardTexts.emplace_back(utf8); }
    void OnCutText(std::string_view text) override { cutTexts.emplace_back(text); }
    void OnCutTextTooLong(std::size_t length) override { tooLongCutTexts.push_back(length); }
    void OnCursor(const rfb::CursorShape& shape) override { cursors.push_back(shape); }
    void OnDesktopSizeAnswer(int status) override { desktopSizeAnswers.push_back(status); }

    std::uint32_t At(int x, int y) const { return framebuffer->View().At(x, y); }
};

// Feeds `bytes` in pieces of `piece` bytes (all at once for 0), going on
// at once where a fence's BlockAfter holds the session until its output is
// sent (the output stays queued for TakeOutput).
inline void FeedInPieces(rfb::ClientSession& session, const std::vector<std::uint8_t>& bytes, std::size_t piece) {
    if (piece == 0) piece = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        session.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        while (session.AwaitsSend()) session.OutputSent();
    }
    if (bytes.empty()) session.Feed(nullptr, 0);
}

// The handshake of an RFB 3.8 server without security, up to ServerInit.
inline Bytes HandshakeNone38(int width, int height, const std::string& name = "test") {
    Bytes server;
    server.Text("RFB 003.008\n").U8(1).U8(1).U32(0).ServerInit(width, height, name);
    return server;
}

// A session past the handshake with a width x height desktop, its output taken.
struct ConnectedSession {
    explicit ConnectedSession(int width, int height, rfb::SessionOptions options = {})
        : session(std::move(options), listener) {
        FeedInPieces(session, HandshakeNone38(width, height), 0);
        session.TakeOutput();
    }
    void Feed(const std::vector<std::uint8_t>& bytes, std::size_t piece = 0) { FeedInPieces(session, bytes, piece); }

    RecordingListener listener;
    rfb::ClientSession session;
};

}  // namespace rfb_test

#include <zlib.h>

#include <stdexcept>

namespace rfb_test {

// A continuing zlib stream whose every block ends at a flush point, the way
// servers compress Zlib, ZRLE and Tight data.
class Deflater {
public:
    Deflater() {
        if (deflateInit(&stream_, 6) != Z_OK) throw std::runtime_error("deflateInit");
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::vector<std::uint8_t> Block(const std::vector<std::uint8_t>& data) {
        std::vector<std::uint8_t> out(deflateBound(&stream_, data.size()) + 64);
        stream_.next_in = const_cast<Bytef*>(data.data());
        stream_.avail_in = static_cast<uInt>(data.size());
        stream_.next_out = out.data();
        stream_.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream_, Z_SYNC_FLUSH) != Z_OK || stream_.avail_in != 0) throw std::runtime_error("deflate");
        out.resize(out.size() - stream_.avail_out);
        return out;
    }

private:
    z_stream stream_{};
};

// The expected picture of a test: a plain pixel array with fills.
struct Picture {
    Picture(int w, int h, std::uint32_t background = 0) : width(w), height(h), pixels(std::size_t(w) * h, background) {}
    Picture& Fill(int x, int y, int w, int h, std::uint32_t pixel) {
        for (int row = y; row < y + h; ++row) {
            for (int column = x; column < x + w; ++column) pixels[std::size_t(row) * width + column] = pixel;
        }
        return *this;
    }
    Picture& Set(int x, int y, std::uint32_t pixel) { return Fill(x, y, 1, 1, pixel); }
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }

    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

// The framebuffer's pixels in the Picture form, for comparison.
inline std::vector<std::uint32_t> FramebufferPixels(const RecordingListener& listener) {
    return listener.framebuffer->Pixels();
}

// A JPEG segment: marker, then the length (counting itself) and the body.
inline std::vector<std::uint8_t> JpegSegment(std::uint8_t marker, const std::vector<std::uint8_t>& body) {
    Bytes segment;
    segment.U8(0xFF).U8(marker).U16(static_cast<unsigned>(body.size() + 2)).Raw(body);
    return segment;
}

// A frame header's body: precision, height, width, and per component its
// id, sampling 1x1 (2x2 for the first of three) and quantization table 0.
inline std::vector<std::uint8_t> JpegFrameBody(int width, int height, int components, int precision = 8) {
    Bytes body;
    body.U8(precision).U16(height).U16(width).U8(components);
    for (int i = 0; i < components; ++i) body.U8(i + 1).U8(components == 3 && i == 0 ? 0x22 : 0x11).U8(0);
    return body;
}

// The parts of a JPEG picture as a server's libjpeg lays them out: SOI,
// JFIF APP0, a quantization table, the frame header `frame`, a Huffman
// table, the scan header and a little scan data, EOI. Its header is sound;
// its scan is no picture a decoder would accept.
inline std::vector<std::vector<std::uint8_t>> JpegParts(std::uint8_t frameMarker, const std::vector<std::uint8_t>& frame) {
    const std::vector<std::uint8_t> jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    std::vector<std::uint8_t> quantization(65, 1);
    quantization[0] = 0;
    std::vector<std::uint8_t> huffman(18, 0);
    huffman[1] = 1;  // one code of one bit, for symbol 0
    const int components = frame.size() > 5 ? frame[5] : 0;
    Bytes scan;
    scan.U8(components);
    for (int i = 0; i < components; ++i) scan.U8(i + 1).U8(0);
    scan.U8(0).U8(63).U8(0);
    return {{0xFF, 0xD8},
            JpegSegment(0xE0, jfif),
            JpegSegment(0xDB, quantization),
            JpegSegment(frameMarker, frame),
            JpegSegment(0xC4, huffman),
            JpegSegment(0xDA, scan),
            {0x12, 0x34, 0xFF, 0xD9}};
}

inline std::vector<std::uint8_t> JoinParts(const std::vector<std::vector<std::uint8_t>>& parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A baseline picture's bytes of the given size (three components).
inline std::vector<std::uint8_t> JpegPicture(int width, int height, int components = 3) {
    return JoinParts(JpegParts(0xC0, JpegFrameBody(width, height, components)));
}

}  // namespace rfb_test
