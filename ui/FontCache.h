#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/Handles.h"

// The fonts a drawn surface paints with, made once per face, size and
// weight at the surface's DPI and kept until the DPI changes.
class FontCache {
public:
    explicit FontCache(unsigned dpi) : dpi_(dpi) {}

    HFONT Get(const wchar_t* face, int pixelsAt96, bool bold);
    void SetDpi(unsigned dpi);  // drops the fonts made for the old one

private:
    unsigned dpi_;
    std::vector<std::pair<std::wstring, UniqueFont>> fonts_;
};
