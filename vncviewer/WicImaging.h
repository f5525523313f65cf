#pragma once

// The pictures the viewer reads and writes through the Windows Imaging
// Component: Tight's JPEG rectangles, and PNG snapshots.

#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <string>

#include "rfb/JpegDecoder.h"
#include "vncviewer/ComRef.h"

namespace viewer {

// Decodes JPEG with WIC. Made and used on one thread that has COM. The
// imaging component is loaded at the first picture, not before the viewer
// connects: loading it cost the start of every connection.
class WicJpegDecoder final : public rfb::JpegDecoder {
public:
    bool Decode(const std::uint8_t* data, std::size_t size, rfb::PixelBuffer& target, const rfb::Rect& area) override;

private:
    ComRef<IWICImagingFactory> factory_;
};

// Writes 0x00RRGGBB pixels (rows `stride` pixels apart) as a 24-bit PNG
// file. The calling thread must have COM. Empty on success, else the reason.
std::wstring SavePng(const std::wstring& path, const std::uint32_t* pixels, int width, int height, std::size_t stride);

}  // namespace viewer
