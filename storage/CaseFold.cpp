/*
 * Maps UTF-16 code units to one letter case and builds comparison and keys on that mapping.
 */
#include "storage/CaseFold.h"

#include <cstdint>

namespace {
#include "storage/CaseFoldTable.inc"
}  // namespace

char16_t FoldCase(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    const std::uint8_t page = kCasePageIndex[c >> 8];
    // The table holds differences, not characters; the cast wraps the sum to 16 bits.
    return static_cast<char16_t>(c + kCasePages[page][c & 0xFF]);
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    // Folding maps one unit to one unit, so different lengths cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

std::u16string FoldedKey(std::u16string_view text) {
    std::u16string key(text);
    for (char16_t& c : key) c = FoldCase(c);
    return key;
}
