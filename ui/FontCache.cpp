/*
 * Creates a font on the first request for it and returns the stored handle afterwards. The cache
 * owns the fonts, so handles from Get must not be used after SetDpi has cleared the list.
 */
#include "ui/FontCache.h"

#include "ui/Geometry.h"

HFONT FontCache::Get(const wchar_t* face, int pixelsAt96, bool bold) {
    const std::wstring key = std::wstring(face) + L"|" + std::to_wstring(pixelsAt96) + (bold ? L"b" : L"");
    for (const auto& [known, font] : fonts_) {
        if (known == key) return font.Get();
    }
    // The negative height selects by character height, not cell height.
    UniqueFont font(::CreateFontW(-ScaleForDpi(pixelsAt96, dpi_), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                                  FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, face));
    HFONT handle = font.Get();
    fonts_.emplace_back(key, std::move(font));
    return handle;
}

void FontCache::SetDpi(unsigned dpi) {
    dpi_ = dpi;
    fonts_.clear();
}
