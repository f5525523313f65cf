#pragma once

#include <string>
#include <string_view>

// Case-insensitive matching of names, as the Windows profile functions do it:
// code unit by code unit after the simple uppercase mapping.
char16_t FoldCase(char16_t c);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
std::u16string FoldedKey(std::u16string_view text);
