#pragma once

// Big-endian reading over the bytes received so far. A read past the end
// throws NeedMoreData, which the session catches: it keeps the bytes, waits
// for more and repeats the step from its start. So every step reads what it
// needs before it changes any state.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>

namespace rfb {

struct NeedMoreData : std::exception {
    explicit NeedMoreData(std::size_t neededBytes) : needed(neededBytes) {}
    const char* what() const noexcept override { return "more bytes needed"; }
    std::size_t needed;  // counted from the reader's start
};

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return size_ - position_; }

    void Need(std::size_t count) const {
        if (Remaining() < count) {
            const std::size_t limit = std::numeric_limits<std::size_t>::max();
            throw NeedMoreData(count > limit - position_ ? limit : position_ + count);
        }
    }

    std::uint8_t U8() {
        Need(1);
        return data_[position_++];
    }
    std::uint16_t U16() {
        Need(2);
        const std::uint8_t* p = data_ + position_;
        position_ += 2;
        return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    }
    std::uint32_t U32() {
        Need(4);
        const std::uint8_t* p = data_ + position_;
        position_ += 4;
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
    std::int32_t S32() { return static_cast<std::int32_t>(U32()); }

    // The next `count` bytes, which stay valid as long as the reader's data.
    const std::uint8_t* Bytes(std::size_t count) {
        Need(count);
        const std::uint8_t* p = data_ + position_;
        position_ += count;
        return p;
    }
    void Skip(std::size_t count) { Bytes(count); }

    // Reads past every byte equal to `value` at hand, without waiting for
    // more; how many there were.
    std::size_t SkipRun(std::uint8_t value) {
        const std::size_t start = position_;
        while (position_ < size_ && data_[position_] == value) ++position_;
        return position_ - start;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace rfb
