/*
 * Finds, reads and writes the trust list in the user's roaming application data. An empty path
 * means that no such folder was found: loading then gives an empty list and saving gives false.
 * The text format is left to the parse and serialize functions.
 */
#include "vncviewer/TrustFile.h"

#include <windows.h>
#include <shlobj.h>

#include "common/AtomicFile.h"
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
    // Sharing delete access as well keeps an open read from blocking the replacement of the file.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return {};
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    // Reading ends at about 1 MiB, which bounds the memory used.
    while (::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr) && read > 0 && text.size() < (1 << 20)) {
        text.append(buffer, read);
    }
    return ParseTrustedCertificates(text);
}

bool SaveTrustedCertificates(const std::vector<TrustedCertificate>& entries) {
    const std::wstring path = TrustFilePath();
    if (path.empty()) return false;
    ::CreateDirectoryW(Folder().c_str(), nullptr);
    // A folder that could not be created shows up here as a failed write.
    return WriteFileAtomically(path, SerializeTrustedCertificates(entries)) == 0;
}

}  // namespace viewer
