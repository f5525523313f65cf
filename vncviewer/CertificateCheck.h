#pragma once

// What Windows says of a server's certificate: whether its chain ends in a
// root of the trust store, is valid today, may serve to authenticate a
// server and is not revoked, and whether it is made out to the server.

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

namespace viewer {

struct CertificateVerdict {
    bool trusted = false;      // Windows trusts it for this server
    std::vector<std::string> problems;  // why not, for the user, each reason on its own
    std::vector<std::string> notes;     // what could not be checked, which refuses nothing
    std::string fingerprint;   // SHA-256, 64 hex digits
    std::string subject;       // its subject's name
};

// `serverName` is the server's host as the user gave it; empty when it is
// not known (a session through a repeater names only the repeater and the
// ID), and then no certificate can show that it is the server's.
CertificateVerdict CheckServerCertificate(PCCERT_CONTEXT certificate, const std::wstring& serverName);

}  // namespace viewer
