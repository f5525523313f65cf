#pragma once

// The remote picture at another size, by area averaging. Portable.
//
// GDI's stretching cannot be asked for a part of a scaled picture: Wine's
// HALFTONE stretch, clipped to a damaged area, samples the source from an
// origin rounded for the clipped part, so a partial repaint came out shifted
// against its surroundings (a step in a line of text, smears beside moving
// clock hands). Here every window pixel is a pure function of the
// framebuffer and the layout: the average of the framebuffer area it covers
// (vncviewer/ViewGeometry.h gives the mapping), so any part of the window
// comes out exactly as in a full paint.

#include <cstddef>
#include <cstdint>

#include "rfb/PixelBuffer.h"
#include "vncviewer/ViewGeometry.h"

namespace viewer {

// Writes the window pixels of `area` (window coordinates, inside
// layout.target) into `out`, rows `outStride` pixels apart, 0x00RRGGBB as
// the framebuffer holds them. False, writing nothing, when `area` is not
// inside the target or the layout's source is not inside `frame`.
bool ScalePicture(const rfb::PixelBuffer& frame, const ViewLayout& layout, const rfb::Rect& area, std::uint32_t* out,
                  std::size_t outStride);

}  // namespace viewer
