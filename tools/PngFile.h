#pragma once

// Saving pictures of the program for people to look at.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/GdiPlus.h"

// Saves the bitmap as a PNG file; false when GDI+ cannot.
bool SaveAsPng(Gdiplus::Bitmap& image, const std::wstring& path);

// The bitmap as the bytes of a PNG file; empty when GDI+ cannot encode it.
std::vector<std::uint8_t> EncodeAsPng(Gdiplus::Bitmap& image);
