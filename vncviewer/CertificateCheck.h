#pragma once

// What Windows says of a server's certificate: whether its chain ends in a
// root of the trust store, is valid today and is made out to the host.

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

namespace viewer {

struct CertificateVerdict {
    bool trusted = false;      // Windows trusts it for this host
    std::vector<std::string> problems;  // why not, for the user
    std::string fingerprint;   // SHA-256, 64 hex digits
    std::string subject;       // its subject's name
};

CertificateVerdict CheckServerCertificate(PCCERT_CONTEXT certificate, const std::wstring& host);

}  // namespace viewer
