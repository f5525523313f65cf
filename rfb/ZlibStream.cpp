/*
 * Inflates a sequence of compressed blocks that together form one zlib stream, keeping the
 * dictionary and position between calls. Blocks must therefore arrive complete and in the server's
 * order, and Reset is the only way to begin a new stream. Output grows in steps up to a limit set
 * by the caller.
 */
#include "rfb/ZlibStream.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "rfb/RfbError.h"

namespace rfb {

struct ZlibStream::State {
    // Zeroed because inflateInit reads the allocator fields, where null selects zlib's own.
    z_stream stream{};
    bool ended = false;  // the data ended the stream; only an empty block may follow
};

ZlibStream::ZlibStream() : state_(std::make_unique<State>()) {
    if (inflateInit(&state_->stream) != Z_OK) throw std::bad_alloc();
}

ZlibStream::~ZlibStream() { inflateEnd(&state_->stream); }

void ZlibStream::Reset() {
    inflateReset(&state_->stream);
    state_->ended = false;
}

void ZlibStream::Inflate(const std::uint8_t* block, std::size_t size, std::vector<std::uint8_t>& out,
                         std::size_t maxOutput) {
    out.clear();
    // Tested before the ended flag, so an empty block is accepted even after the stream's end.
    if (size == 0) return;
    if (state_->ended) ThrowProtocolError("The server's compressed data continues a finished stream.");
    z_stream& stream = state_->stream;
    // Only one byte past the limit is ever room for output: producing it
    // proves the data too large.
    std::size_t produced = 0;
    // Starts at 65537 bytes at most, so a large limit costs memory only once data fills it. A
    // limit of 100 gives 101 bytes.
    out.resize(std::min<std::size_t>(maxOutput, 1 << 16) + 1);
    std::size_t consumed = 0;
    while (true) {
        if (produced == out.size()) {
            if (out.size() > maxOutput) break;
            out.resize(std::min(out.size() * 2, maxOutput + 1));
        }
        // zlib counts in uInt, which can be narrower than size_t, so larger buffers are passed in
        // pieces.
        const std::size_t inChunk = std::min<std::size_t>(size - consumed, std::numeric_limits<uInt>::max());
        const std::size_t outChunk = std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max());
        stream.next_in = const_cast<Bytef*>(block + consumed);
        stream.avail_in = static_cast<uInt>(inChunk);
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(outChunk);
        // Z_BUF_ERROR only means that no progress was possible, so it is not treated as corruption
        // below.
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        consumed += inChunk - stream.avail_in;
        produced += outChunk - stream.avail_out;
        if (result == Z_STREAM_END) {
            state_->ended = true;
            if (consumed != size) ThrowProtocolError("The server sent data after the end of a compressed stream.");
            break;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) ThrowProtocolError("The server sent corrupt compressed data.");
        // Done when all input is in and zlib stopped with room to spare.
        if (consumed == size && stream.avail_out != 0) break;
        if (result == Z_BUF_ERROR && consumed == size) break;
    }
    if (produced > maxOutput) ThrowProtocolError("The server's compressed data inflates beyond its rectangle.");
    // Drops the unused tail, leaving exactly the inflated bytes.
    out.resize(produced);
}

}  // namespace rfb
