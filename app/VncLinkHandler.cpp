#include "app/VncLinkHandler.h"

#include <windows.h>

#include "common/AppError.h"
#include "common/UniqueResource.h"
#include "common/WinString.h"

namespace {

constexpr wchar_t kVncKey[] = L"Software\\Classes\\vnc";
constexpr wchar_t kCommandKey[] = L"Software\\Classes\\vnc\\shell\\open\\command";

struct RegistryKeyTraits : NullIsEmpty<HKEY, nullptr> {
    static void Close(HKEY key) noexcept { ::RegCloseKey(key); }
};
using UniqueKey = UniqueResource<RegistryKeyTraits>;

void Check(LSTATUS status, const char16_t* what) {
    if (status != ERROR_SUCCESS) {
        throw AppError(std::u16string(what) + u" (Windows error " + ToU16(std::to_wstring(status)) + u").");
    }
}

UniqueKey CreateKey(const wchar_t* path) {
    HKEY key = nullptr;
    Check(::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
          u"The handler of vnc:// links could not be registered");
    return UniqueKey(key);
}

void SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
    // The size is in bytes and counts the terminating null: "abc" is passed as (3 + 1) * 2 = 8.
    Check(::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
          u"The handler of vnc:// links could not be registered");
}

// The key's default value; empty when there is none.
std::wstring DefaultValueOf(const wchar_t* path) {
    wchar_t value[2048]{};
    DWORD size = sizeof value - sizeof(wchar_t);
    // Any failure, including a value too long for the buffer, reads as empty and so matches no
    // program's command.
    if (::RegGetValueW(HKEY_CURRENT_USER, path, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return {};
    }
    return value;
}

}  // namespace

// The quotes keep a path with blanks in one piece: C:\My Apps\a.exe becomes "C:\My Apps\a.exe"
// "%1".
std::wstring VncLinkCommandFor(const std::wstring& programPath) { return L"\"" + programPath + L"\" \"%1\""; }

bool VncLinksOpenWith(const std::wstring& programPath) {
    // Ordinal and ignoring case, so a path that differs only in case still matches.
    return ::CompareStringOrdinal(DefaultValueOf(kCommandKey).c_str(), -1, VncLinkCommandFor(programPath).c_str(), -1,
                                  TRUE) == CSTR_EQUAL;
}

void RegisterVncLinks(const std::wstring& programPath) {
    const UniqueKey vnc = CreateKey(kVncKey);
    SetText(vnc.Get(), nullptr, L"URL:VNC Protocol");
    SetText(vnc.Get(), L"URL Protocol", L"");
    const UniqueKey icon = CreateKey(L"Software\\Classes\\vnc\\DefaultIcon");
    SetText(icon.Get(), nullptr, L"\"" + programPath + L"\",0");
    // Written last: if an earlier step throws, a first registration does not yet count as done in
    // VncLinksOpenWith.
    const UniqueKey command = CreateKey(kCommandKey);
    SetText(command.Get(), nullptr, VncLinkCommandFor(programPath));
}

void UnregisterVncLinks(const std::wstring& programPath) {
    if (!VncLinksOpenWith(programPath)) return;
    const LSTATUS status = ::RegDeleteTreeW(HKEY_CURRENT_USER, kVncKey);
    // A key that vanished since the test above is already the wanted result, not an error.
    if (status != ERROR_FILE_NOT_FOUND) Check(status, u"The handler of vnc:// links could not be removed");
}

