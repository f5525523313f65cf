#include "vncviewer/CertificateCheck.h"

#include <bcrypt.h>
#include <wininet.h>  // the SECURITY_FLAG_IGNORE_* checks of the SSL policy

#include <cstdio>

#include "vncviewer/CertificateTrust.h"

namespace viewer {
namespace {

// Owns a chain context (CertFreeCertificateChain).
class ChainRef {
public:
    ChainRef() = default;
    ~ChainRef() {
        if (chain_) ::CertFreeCertificateChain(chain_);
    }
    ChainRef(const ChainRef&) = delete;
    ChainRef& operator=(const ChainRef&) = delete;
    PCCERT_CHAIN_CONTEXT* Out() { return &chain_; }
    PCCERT_CHAIN_CONTEXT Get() const { return chain_; }

private:
    PCCERT_CHAIN_CONTEXT chain_ = nullptr;
};

// Owns a BCrypt algorithm handle.
class AlgorithmRef {
public:
    explicit AlgorithmRef(const wchar_t* name) {
        if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&handle_, name, nullptr, 0))) handle_ = nullptr;
    }
    ~AlgorithmRef() {
        if (handle_) ::BCryptCloseAlgorithmProvider(handle_, 0);
    }
    AlgorithmRef(const AlgorithmRef&) = delete;
    AlgorithmRef& operator=(const AlgorithmRef&) = delete;
    BCRYPT_ALG_HANDLE Get() const { return handle_; }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

std::vector<std::uint8_t> Sha256(const BYTE* data, DWORD size) {
    AlgorithmRef sha256(BCRYPT_SHA256_ALGORITHM);
    std::vector<std::uint8_t> digest(32);
    if (!sha256.Get() || !BCRYPT_SUCCESS(::BCryptHash(sha256.Get(), nullptr, 0, const_cast<BYTE*>(data), size,
                                                       digest.data(), static_cast<ULONG>(digest.size())))) {
        return {};
    }
    return digest;
}

// A certificate time as the dialog shows it: 2020-02-01 (UTC).
std::string DateText(const FILETIME& time) {
    SYSTEMTIME day{};
    if (!::FileTimeToSystemTime(&time, &day)) return "an unreadable date";
    char text[16] = {};
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", day.wYear, day.wMonth, day.wDay);
    return text;
}

// Which side of its validity period today lies on: the user is told which
// date was crossed, not just that one was.
std::string ValidityProblem(PCCERT_CONTEXT certificate) {
    const CERT_INFO& info = *certificate->pCertInfo;
    const LONG relation = ::CertVerifyTimeValidity(nullptr, certificate->pCertInfo);
    if (relation > 0) return "It has expired: it was valid until " + DateText(info.NotAfter) + ".";
    if (relation < 0) return "It is not valid yet: it is valid from " + DateText(info.NotBefore) + ".";
    return "It is outside its validity period.";
}

std::string SubjectName(PCCERT_CONTEXT certificate) {
    char name[256] = {};
    ::CertGetNameStringA(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, sizeof name);
    return name;
}

// The SSL policy's verdict on the name alone: other faults are reported
// from the chain's own status.
bool NameMatches(PCCERT_CHAIN_CONTEXT chain, const std::wstring& host) {
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                    SECURITY_FLAG_IGNORE_REVOCATION | SECURITY_FLAG_IGNORE_WRONG_USAGE;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    if (!::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) return false;
    return status.dwError != static_cast<DWORD>(CERT_E_CN_NO_MATCH);
}

}  // namespace

CertificateVerdict CheckServerCertificate(PCCERT_CONTEXT certificate, const std::wstring& host) {
    CertificateVerdict verdict;
    verdict.fingerprint = FingerprintHex(Sha256(certificate->pbCertEncoded, certificate->cbCertEncoded));
    verdict.subject = SubjectName(certificate);
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    ChainRef chain;
    if (!::CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara, 0, nullptr,
                                   chain.Out()) ||
        !chain.Get()) {
        verdict.problems.push_back("Windows could not build its chain of trust.");
        return verdict;
    }
    const DWORD errors = chain.Get()->TrustStatus.dwErrorStatus;
    if (errors & CERT_TRUST_IS_UNTRUSTED_ROOT) {
        verdict.problems.push_back("It is not signed by an authority Windows trusts (it may be self-signed).");
    } else if (errors & CERT_TRUST_IS_PARTIAL_CHAIN) {
        verdict.problems.push_back("Windows cannot follow it to an authority it trusts.");
    }
    if (errors & CERT_TRUST_IS_NOT_TIME_VALID) verdict.problems.push_back(ValidityProblem(certificate));
    if (errors & CERT_TRUST_IS_REVOKED) verdict.problems.push_back("It has been revoked.");
    if (errors & CERT_TRUST_IS_NOT_SIGNATURE_VALID) verdict.problems.push_back("Its signature is not valid.");
    if (!NameMatches(chain.Get(), host)) {
        verdict.problems.push_back("It is made out to \"" + verdict.subject + "\", not to the host this session names.");
    }
    const DWORD known = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_NOT_TIME_VALID |
                        CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_NOT_SIGNATURE_VALID;
    if ((errors & ~known & ~CERT_TRUST_REVOCATION_STATUS_UNKNOWN & ~CERT_TRUST_IS_OFFLINE_REVOCATION) != 0 &&
        verdict.problems.empty()) {
        verdict.problems.push_back("Windows does not trust it (chain status 0x" + std::to_string(errors) + ").");
    }
    verdict.trusted = verdict.problems.empty() && !verdict.fingerprint.empty();
    return verdict;
}

}  // namespace viewer
