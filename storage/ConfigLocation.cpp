/*
 * Resolves the full path of config.ini from one of two places: a function-local static string when
 * it is set, otherwise the folder Windows reports.
 */
#include "storage/ConfigLocation.h"

// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include "common/AppError.h"

namespace {

std::wstring& TestFolder() {
    static std::wstring folder;
    return folder;
}

}  // namespace

std::wstring ConfigFilePath() {
    if (!TestFolder().empty()) return TestFolder() + L"\\config.ini";
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
        throw AppError(u"The roaming application-data folder could not be determined.");
    }
    return std::wstring(appData) + L"\\ZeltoVNCManager\\config.ini";
}

// Trailing separators go because ConfigFilePath adds its own: "D:\t\" is kept as "D:\t".
void SetConfigFolderForTesting(std::wstring folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    TestFolder() = std::move(folder);
}
