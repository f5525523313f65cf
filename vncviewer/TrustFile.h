#pragma once

// The viewer's file of trusted server certificates, beside nothing of the
// manager's: %APPDATA%\ZeltoVNC Viewer\trusted-certificates.txt. A write
// replaces the whole file at once (a fresh sibling, then MoveFileExW), so
// a reader never sees half of it.

#include <string>
#include <vector>

#include "vncviewer/CertificateTrust.h"

namespace viewer {

std::wstring TrustFilePath();
// Nothing when the file is missing or unreadable.
std::vector<TrustedCertificate> LoadTrustedCertificates();
// False when the file could not be written.
bool SaveTrustedCertificates(const std::vector<TrustedCertificate>& entries);

}  // namespace viewer
