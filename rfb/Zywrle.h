#pragma once

// ZYWRLE: ZRLE whose raw tiles carry wavelet coefficients instead of pixels.
// The server turns such a tile into YUV (the reversible colour transform of
// JPEG 2000, one bit lost in U and V), runs a piecewise-linear Haar
// transform over it once per level, quantizes the high bands, and sends the
// coefficients as an ordinary ZRLE tile nested inside a raw tile. The viewer
// decodes the nested tile and undoes the transform here.

#include <cstdint>
#include <vector>

namespace rfb {

// The number of wavelet levels a server uses for a viewer that sent these
// encodings: 1 without a quality level, 3 for qualities 0-2, 2 for 3-5 and 1
// for 6-9. The last quality level in the list counts, as servers read them in
// order.
int ZywrleLevel(const std::vector<std::int32_t>& encodings);

// Turns a decoded tile of coefficients (`width` x `height` pixels in rows,
// 0x00RRGGBB) back into its picture, in place, for `level` 1 to 3. Only the
// part whose sides are multiples of 2^level was transformed; the pixels
// beyond it travel untouched after the coefficients (right strip, bottom
// strip, corner) and are put back where they belong.
void ZywrleSynthesize(std::uint32_t* pixels, int width, int height, int level);

}  // namespace rfb
