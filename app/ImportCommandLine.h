#pragma once

#include <optional>
#include <string>

// The file named after "--import" on the program's command line
// ("ZeltoVNCManager.exe --import <file>"), or nothing. Other arguments are
// left to whoever reads them.
std::optional<std::wstring> ImportFileArgument(const wchar_t* commandLine);
