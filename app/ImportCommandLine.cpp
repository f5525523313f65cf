/*
 * Splits a raw command line by the shell's quoting rules and copies out the word after the first
 * "--import", in any letter case, that has one.
 */
#include "app/ImportCommandLine.h"

#include <windows.h>
#include <shellapi.h>

std::optional<std::wstring> ImportFileArgument(const wchar_t* commandLine) {
    if (!commandLine || !*commandLine) return std::nullopt;
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(commandLine, &count);
    if (!arguments) return std::nullopt;
    std::optional<std::wstring> file;
    // Word 0 is the program; a last word "--import" has no file and is passed over.
    for (int i = 1; i + 1 < count; ++i) {
        if (::lstrcmpiW(arguments[i], L"--import") == 0) {
            file = arguments[i + 1];
            break;
        }
    }
    ::LocalFree(arguments);
    return file;
}
