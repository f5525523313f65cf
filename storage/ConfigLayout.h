#pragma once

#include <string_view>

#include "storage/CaseFold.h"
#include "storage/IniDocument.h"

// Reserved sections and keys of the configuration file.
inline constexpr std::u16string_view kMarkerSection = u"ZeltoViewer";
inline constexpr std::u16string_view kMarkerKey = u"e";
inline constexpr std::u16string_view kThemeSection = u"theme";
inline constexpr std::u16string_view kThemeKey = u"theme";
inline constexpr std::u16string_view kDefaultTheme = u"Windows10";

// The password marker of a plain file. Its encrypted form marks an encrypted
// file and tells whether a password opens it. Never change this text: every
// stored file depends on it.
inline constexpr std::u16string_view kMarkerText = u"ZeltoVNC Manager configuration";

// Whether a section name is one of the program's own sections rather than a
// session. Section names match without regard to case and surrounding
// blanks in the file, so "[ Theme ]" is the style section too.
inline bool IsReservedSectionName(std::u16string_view name) {
    const std::u16string_view trimmed = TrimIniBlanks(name);
    return EqualsIgnoreCase(trimmed, kThemeSection) || EqualsIgnoreCase(trimmed, kMarkerSection);
}
