#pragma once

#include <string>

// The path of the running program's own file.
std::wstring ThisProgramPath();

// The folder of the running program's file, without a trailing backslash.
std::wstring ThisProgramFolder();
