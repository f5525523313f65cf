#pragma once

// Replacing a file in one step: the new content goes to a fresh file beside
// it, is flushed, and is moved over the old one with MoveFileExW (not
// ReplaceFileW, which Wine does in two steps). A reader never sees half a
// file, and a failed or killed write leaves the old file as it was. Shared
// by the manager's configuration file, its exports and the viewer's trust
// file.

#include <cstdint>
#include <string>
#include <string_view>

// A fresh name beside path: "<path>.<pid>-<tick>-<n>.tmp", the numbers in
// hexadecimal (DeleteLeftoverTempFiles knows the form).
std::wstring TempPathBeside(const std::wstring& path);

// Writes every byte to an open file handle; false when the system refuses.
bool WriteAll(void* file, const void* data, std::uint64_t size);

// Whether a Windows error means another program holds the file for now.
bool IsFileLockError(unsigned long error);

// Moves `from` over `to` (replacing it, write-through), retrying for up to
// 2 s while another program holds `to` open. False otherwise, with the
// system's error code left in GetLastError.
bool MoveIntoPlace(const std::wstring& from, const std::wstring& to);

// Writes bytes as the whole new file at path, in one step as above. Gives 0,
// or the Windows error code of the step that failed (the temporary file is
// then gone and the file at path untouched).
unsigned long WriteFileAtomically(const std::wstring& path, std::string_view bytes);
