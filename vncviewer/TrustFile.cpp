#include "vncviewer/TrustFile.h"

#include <windows.h>
#include <shlobj.h>

#include "common/UniqueHandle.h"

namespace viewer {
namespace {

std::wstring Folder() {
    PWSTR roaming = nullptr;
    std::wstring folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming))) folder = roaming;
    ::CoTaskMemFree(roaming);
    return folder.empty() ? folder : folder + L"\\ZeltoVNC Viewer";
}

}  // namespace

std::wstring TrustFilePath() {
    const std::wstring folder = Folder();
    return folder.empty() ? folder : folder + L"\\trusted-certificates.txt";
}

std::vector<TrustedCertificate> LoadTrustedCertificates() {
    const std::wstring path = TrustFilePath();
    if (path.empty()) return {};
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return {};
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0 && text.size() < (1 << 20)) {
        text.append(buffer, read);
    }
    return ParseTrustedCertificates(text);
}

bool SaveTrustedCertificates(const std::vector<TrustedCertificate>& entries) {
    const std::wstring path = TrustFilePath();
    if (path.empty()) return false;
    ::CreateDirectoryW(Folder().c_str(), nullptr);
    const std::wstring fresh = path + L".new";
    const std::string text = SerializeTrustedCertificates(entries);
    {
        UniqueHandle file(::CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid()) return false;
        DWORD written = 0;
        if (!::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size() || !::FlushFileBuffers(file.Get())) {
            return false;
        }
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        ::Sleep(25);  // a reader may hold the file a moment
    }
    ::DeleteFileW(fresh.c_str());
    return false;
}

}  // namespace viewer
