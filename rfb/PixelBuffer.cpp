/*
 * Draws into a 32-bit framebuffer through a view that knows its size and row stride. Fill, Copy,
 * Put and PutBgrBytes pass their rectangles to Require before the first write, so a rejected call
 * leaves the pixels unchanged. Row and At do no such check. OwnedPixelBuffer pairs the same view
 * with a vector that holds the pixels.
 */
#include "rfb/PixelBuffer.h"

#include <cstring>
#include <string>

#include "rfb/RfbError.h"

namespace rfb {

PixelBuffer::PixelBuffer(std::uint32_t* pixels, int width, int height, std::size_t stride)
    : pixels_(pixels), width_(width), height_(height), stride_(stride) {}

bool PixelBuffer::Contains(const Rect& rect) const {
    // Sizes come from 16-bit fields or from this buffer: the sums cannot overflow.
    return rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 && rect.x <= width_ &&
           rect.y <= height_ && rect.width <= width_ - rect.x && rect.height <= height_ - rect.y;
}

void PixelBuffer::Require(const Rect& rect) const {
    if (!Contains(rect)) {
        ThrowProtocolError("The server drew outside the desktop (" + std::to_string(rect.width) + "x" +
                           std::to_string(rect.height) + " at " + std::to_string(rect.x) + "," +
                           std::to_string(rect.y) + " on " + std::to_string(width_) + "x" +
                           std::to_string(height_) + ").");
    }
}

void PixelBuffer::Fill(const Rect& rect, std::uint32_t pixel) {
    Require(rect);
    for (int row = 0; row < rect.height; ++row) {
        std::uint32_t* target = Row(rect.y + row) + rect.x;
        for (int column = 0; column < rect.width; ++column) target[column] = pixel;
    }
}

void PixelBuffer::Copy(const Rect& target, int sourceX, int sourceY) {
    Require(target);
    // The source area must fit as well, since it is read from this same buffer.
    Require(Rect{sourceX, sourceY, target.width, target.height});
    if (target.Empty()) return;
    const std::size_t rowBytes = static_cast<std::size_t>(target.width) * sizeof(std::uint32_t);
    // Rows in the order that never reads a row already overwritten.
    if (target.y <= sourceY) {
        // Moving rows 5..8 up to 3..6 reads row 5 in the first pass and overwrites it only in the
        // third. Within one row the areas may overlap too, hence memmove.
        for (int row = 0; row < target.height; ++row) {
            std::memmove(Row(target.y + row) + target.x, Row(sourceY + row) + sourceX, rowBytes);
        }
    } else {
        // Moving rows 3..6 down to 5..8 must start at the bottom: writing row 5 first would
        // destroy the source of row 7.
        for (int row = target.height - 1; row >= 0; --row) {
            std::memmove(Row(target.y + row) + target.x, Row(sourceY + row) + sourceX, rowBytes);
        }
    }
}

void PixelBuffer::Put(const Rect& rect, const std::uint32_t* source, std::size_t sourceStride) {
    Require(rect);
    if (rect.Empty()) return;
    for (int row = 0; row < rect.height; ++row) {
        std::memcpy(Row(rect.y + row) + rect.x, source + static_cast<std::size_t>(row) * sourceStride,
                    static_cast<std::size_t>(rect.width) * sizeof(std::uint32_t));
    }
}

void PixelBuffer::PutBgrBytes(const Rect& rect, const std::uint8_t* source, int bytesPerPixel) {
    Require(rect);
    for (int row = 0; row < rect.height; ++row) {
        std::uint32_t* target = Row(rect.y + row) + rect.x;
        for (int column = 0; column < rect.width; ++column) {
            target[column] = PixelFromBgr(source);
            // The source runs on across row ends without a gap; with 4 bytes per pixel the fourth
            // is skipped unread.
            source += bytesPerPixel;
        }
    }
}

OwnedPixelBuffer::OwnedPixelBuffer(int width, int height)
    : pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
      view_(pixels_.data(), width, height, static_cast<std::size_t>(width)) {}

}  // namespace rfb
