// The VeNCrypt negotiation with arbitrary server bytes: a session offered
// VeNCrypt (RFB 3.8) is fed the bytes before TLS, then, if it asks for TLS,
// the bytes inside it; once whole and once in pieces, which must end alike.
// Whatever the bytes, nothing secret leaves before TLS, a session that
// requires encryption never gets past the handshake without it, and a
// chosen sub-type is one of the X.509 ones.
//
// Input: a mode byte (bit 0: encryption required; bit 1: a user name is
// given; bits 2-7: the piece size, 0 for single bytes), a length byte N,
// N bytes before TLS, the rest inside TLS.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/fuzz/RfbFuzzSupport.h"

namespace {

struct Result {
    std::optional<std::string> error;
    std::vector<std::uint8_t> beforeTls;
    std::vector<std::uint8_t> insideTls;
    bool wantedTls = false;
    bool connected = false;
    std::uint32_t subtype = 0;
};

void FeedPieces(rfb::ClientSession& session, const std::uint8_t* data, std::size_t size, std::size_t piece) {
    for (std::size_t at = 0; at < size; at += piece) session.Feed(data + at, std::min(piece, size - at));
}

Result Run(const std::uint8_t* before, std::size_t beforeSize, const std::uint8_t* inside, std::size_t insideSize,
           bool require, bool user, std::size_t piece) {
    rfb_fuzz::FuzzListener listener;
    listener.password = "secret-password";
    if (user) listener.user = "secret-user";
    rfb::SessionOptions options;
    options.security.requireEncryption = require;
    rfb::ClientSession session(options, listener);
    Result result;
    try {
        const std::string greeting = "RFB 003.008\n\x01\x13";
        session.Feed(reinterpret_cast<const std::uint8_t*>(greeting.data()), greeting.size());
        FeedPieces(session, before, beforeSize, piece);
        result.beforeTls = session.TakeOutput();
        result.wantedTls = session.WantsTls();
        if (result.wantedTls) {
            session.TlsStarted();
            FeedPieces(session, inside, insideSize, piece);
        }
    } catch (const rfb::RfbError& error) {
        result.error = error.what();
        rfb_fuzz::Require(session.HasFailed());
    }
    if (!result.wantedTls && result.beforeTls.empty()) result.beforeTls = session.TakeOutput();
    result.insideTls = session.TakeOutput();
    result.connected = session.IsConnected();
    result.subtype = session.Server().veNCryptSubtype;
    return result;
}

bool Contains(const std::vector<std::uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool require = data[0] & 1;
    const bool user = data[0] & 2;
    const std::size_t piece = (data[0] >> 2) == 0 ? 1 : (data[0] >> 2);
    const std::size_t beforeSize = std::min<std::size_t>(data[1], size - 2);
    const std::uint8_t* before = data + 2;
    const std::uint8_t* inside = before + beforeSize;
    const std::size_t insideSize = size - 2 - beforeSize;
    const Result whole = Run(before, beforeSize, inside, insideSize, require, user, size);
    const Result pieces = Run(before, beforeSize, inside, insideSize, require, user, piece);
    rfb_fuzz::Require(whole.error == pieces.error);
    rfb_fuzz::Require(whole.beforeTls == pieces.beforeTls);
    rfb_fuzz::Require(whole.insideTls == pieces.insideTls);
    rfb_fuzz::Require(whole.wantedTls == pieces.wantedTls);
    rfb_fuzz::Require(whole.connected == pieces.connected);
    for (const Result* r : {&whole, &pieces}) {
        // Before TLS: the version, the type, VeNCrypt's version and a sub-type.
        rfb_fuzz::Require(r->beforeTls.size() <= 12 + 1 + 2 + 4);
        rfb_fuzz::Require(!Contains(r->beforeTls, "secret"));
        if (r->subtype != 0) {
            rfb_fuzz::Require(r->subtype == rfb::kVeNCryptX509None || r->subtype == rfb::kVeNCryptX509Vnc ||
                              r->subtype == rfb::kVeNCryptX509Plain);
        }
        if (r->connected) rfb_fuzz::Require(r->wantedTls);
        if (!r->wantedTls) rfb_fuzz::Require(r->insideTls.empty());
    }
    return 0;
}
