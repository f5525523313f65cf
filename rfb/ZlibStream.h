#pragma once

// One zlib inflate stream that lasts the connection, as the Zlib, ZRLE and
// Tight encodings use them: each rectangle's compressed block continues the
// stream and ends at a flush point, so a block inflates completely on its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rfb {

class ZlibStream {
public:
    ZlibStream();
    ~ZlibStream();
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;

    // Starts the stream afresh (Tight's reset bits).
    void Reset();

    // Inflates all of one block into `out` (replacing its contents). Throws
    // RfbError when the data is corrupt or would inflate to more than
    // `maxOutput` bytes.
    void Inflate(const std::uint8_t* block, std::size_t size, std::vector<std::uint8_t>& out, std::size_t maxOutput);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A generous limit on a compressed block whose inflated form is at most
// `inflatedBound` bytes (zlib grows incompressible data very little).
inline std::size_t CompressedLimit(std::size_t inflatedBound) { return inflatedBound + inflatedBound / 8 + 4096; }

}  // namespace rfb
