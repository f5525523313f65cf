#pragma once

#include <string>
#include <string_view>

// The system's ANSI code page (CP_ACP). Characters it cannot hold become its
// replacement character, as WideCharToMultiByte makes them.
std::string ToAnsi(std::u16string_view text);
std::u16string FromAnsi(std::string_view bytes);
