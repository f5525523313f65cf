#pragma once

// Big-endian writing of the client's messages, appended to a byte vector.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rfb::wire {

inline void U8(std::vector<std::uint8_t>& out, unsigned value) { out.push_back(static_cast<std::uint8_t>(value)); }
inline void U16(std::vector<std::uint8_t>& out, unsigned value) {
    U8(out, (value >> 8) & 0xFFu);
    U8(out, value & 0xFFu);
}
inline void U32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    U16(out, value >> 16);
    U16(out, value & 0xFFFFu);
}
inline void Padding(std::vector<std::uint8_t>& out, int count) { out.insert(out.end(), static_cast<std::size_t>(count), 0); }
// Coordinates and sizes outside 0..65535 are clamped.
inline unsigned Clamp16(int value) { return static_cast<unsigned>(std::clamp(value, 0, 65535)); }

}  // namespace rfb::wire
