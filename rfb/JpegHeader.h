#pragma once

// The frame header of a JPEG picture, read before the picture reaches the
// platform's decoder. That decoder trusts the header's size: a few hundred
// bytes that claim 65500x65500 make it allocate gigabytes. Tight sends one
// picture per rectangle, so the header must give the rectangle's size.

#include <cstddef>
#include <cstdint>

namespace rfb {

enum class JpegFault {
    None,
    NoStart,          // the data does not begin with SOI
    Truncated,        // a marker or segment runs past the end, or no SOS follows
    BadMarker,        // bytes between segments that are no marker, or a second SOI
    NoFrame,          // SOS or EOI before any SOF
    UnsupportedFrame, // not baseline or extended sequential Huffman, 8-bit
    BadFrame,         // a SOF segment whose length or fields do not fit
    SecondFrame,      // more than one SOF
};

struct JpegFrame {
    JpegFault fault = JpegFault::None;
    int width = 0;
    int height = 0;
    int components = 0;
};

// Walks the markers from SOI to the first SOS, skipping segments by their
// length, and returns the SOF's size and component count, or the first fault.
JpegFrame ReadJpegFrame(const std::uint8_t* data, std::size_t size);

// True when `data` is a JPEG picture this viewer decodes, of exactly
// `width` x `height`.
bool JpegFits(const std::uint8_t* data, std::size_t size, int width, int height);

}  // namespace rfb
