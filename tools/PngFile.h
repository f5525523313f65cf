#pragma once

// Saving pictures of the program for people to look at.

#include <string>

#include "ui/GdiPlus.h"

// Saves the bitmap as a PNG file; false when GDI+ cannot.
bool SaveAsPng(Gdiplus::Bitmap& image, const std::wstring& path);
