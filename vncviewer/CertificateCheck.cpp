// CERT_CHAIN_PARA with its time-out for fetching revocation lists.
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include "vncviewer/CertificateCheck.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <bcrypt.h>

#include <cstdint>
#include <cstdio>

#include "common/Utf.h"
#include "common/WinString.h"
#include "vncviewer/CertificateTrust.h"

namespace viewer {
namespace {

// Milliseconds for the revocation lookups of one chain as a whole, not for each list, because the
// accumulative flag is set along with it.
constexpr DWORD kRevocationTimeoutMs = 5000;

// Owns a chain context (CertFreeCertificateChain).
class ChainRef {
public:
    // Starts empty and is filled through Out(). The destructor then frees the chain on every
    // return path.
    ChainRef() = default;
    ~ChainRef() {
        if (chain_) ::CertFreeCertificateChain(chain_);
    }
    // A copy would hold the same pointer and free the chain twice.
    ChainRef(const ChainRef&) = delete;
    ChainRef& operator=(const ChainRef&) = delete;
    // For CertGetCertificateChain to write into. Use it only while the object is empty: a chain
    // already held would be overwritten without being freed.
    PCCERT_CHAIN_CONTEXT* Out() { return &chain_; }
    PCCERT_CHAIN_CONTEXT Get() const { return chain_; }

private:
    PCCERT_CHAIN_CONTEXT chain_ = nullptr;
};

// Owns a BCrypt algorithm handle.
class AlgorithmRef {
public:
    explicit AlgorithmRef(const wchar_t* name) {
        // On failure the handle is put back to null, so Get() tells callers of it and the
        // destructor closes nothing.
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

// Returns the 32 bytes of the digest, or an empty vector when the provider cannot be opened or the
// hashing fails. Callers must allow for the empty result.
std::vector<std::uint8_t> Sha256(const BYTE* data, DWORD size) {
    AlgorithmRef sha256(BCRYPT_SHA256_ALGORITHM);
    std::vector<std::uint8_t> digest(32);
    // BCryptHash takes a non-const input pointer but only reads from it, hence the cast.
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
    // Ten characters and the terminator for a four-digit year. A five-digit year, which FILETIME
    // can reach, still fits in the 16.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", day.wYear, day.wMonth, day.wDay);
    return text;
}

// Which side of its validity period today lies on: the user is told which
// date was crossed, not just that one was.
std::string ValidityProblem(PCCERT_CONTEXT certificate) {
    const CERT_INFO& info = *certificate->pCertInfo;
    // A null time means now. The result is positive after NotAfter, negative before NotBefore and
    // 0 in between.
    const LONG relation = ::CertVerifyTimeValidity(nullptr, certificate->pCertInfo);
    if (relation > 0) return "It has expired: it was valid until " + DateText(info.NotAfter) + ".";
    if (relation < 0) return "It is not valid yet: it is valid from " + DateText(info.NotBefore) + ".";
    return "It is outside its validity period.";
}

std::string SubjectName(PCCERT_CONTEXT certificate) {
    // A longer name is cut to fit the buffer, and a certificate without a usable name gives an
    // empty string.
    char name[256] = {};
    ::CertGetNameStringA(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, sizeof name);
    return name;
}

// `parameter` depends on `type`: for CERT_NAME_ATTR_TYPE it is the OID string of the attribute
// wanted. A missing attribute gives an empty string.
std::wstring NameString(PCCERT_CONTEXT certificate, DWORD type, void* parameter) {
    wchar_t name[256] = {};
    ::CertGetNameStringW(certificate, type, 0, parameter, name, ARRAYSIZE(name));
    return name;
}

// Null becomes an empty string, so a pointer taken from a decoded structure can be passed as it
// is.
std::string Narrow(const wchar_t* text) { return text ? Utf16ToUtf8(ToU16(text)) : std::string(); }

// The names the certificate is made out to, read from it directly: the SSL
// policy of the chain reports only its first fault, so a wrong name would
// hide behind any other.
CertificateNames NamesOf(PCCERT_CONTEXT certificate) {
    CertificateNames names;
    // A writable array, because the name functions take their parameter as a non-const void
    // pointer.
    char oid[] = szOID_COMMON_NAME;
    names.commonName = Narrow(NameString(certificate, CERT_NAME_ATTR_TYPE, oid).c_str());
    const CERT_INFO& info = *certificate->pCertInfo;
    const PCERT_EXTENSION extension = ::CertFindExtension(szOID_SUBJECT_ALT_NAME2, info.cExtension, info.rgExtension);
    // Without the extension the common name is all there is to compare. The same holds below when
    // the extension cannot be decoded.
    if (!extension) return names;
    CERT_ALT_NAME_INFO* altNames = nullptr;
    DWORD size = 0;
    // With CRYPT_DECODE_ALLOC_FLAG the call allocates the result itself and stores its address in
    // altNames; that block has to be released with LocalFree.
    if (!::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                               extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &altNames, &size)) {
        return names;
    }
    for (DWORD i = 0; i < altNames->cAltEntry; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = altNames->rgAltEntry[i];
        // Entries of other kinds, such as mail addresses or URIs, are passed over. Names and
        // address bytes are copied out, since the entries point into the block freed after the
        // loop.
        if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME) names.dnsNames.push_back(Narrow(entry.pwszDNSName));
        if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
            names.addresses.emplace_back(entry.IPAddress.pbData, entry.IPAddress.pbData + entry.IPAddress.cbData);
        }
    }
    ::LocalFree(altNames);
    return names;
}

// The host's 4 or 16 bytes when it is an address, nothing for a name.
std::vector<std::uint8_t> AddressBytes(const std::wstring& host) {
    std::wstring text = host;
    // An IPv6 host may be written in brackets, which InetPtonW does not accept: "[::1]" becomes
    // "::1". The size test leaves a bare "[]" alone, and that parses as no address.
    if (text.size() > 2 && text.front() == L'[' && text.back() == L']') text = text.substr(1, text.size() - 2);
    IN6_ADDR v6{};
    if (::InetPtonW(AF_INET6, text.c_str(), &v6) == 1) return {v6.u.Byte, v6.u.Byte + 16};
    IN_ADDR v4{};
    if (::InetPtonW(AF_INET, text.c_str(), &v4) == 1) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v4);
        return {bytes, bytes + 4};
    }
    return {};
}

}  // namespace

// Gathers every reason against the certificate instead of stopping at the first: the name is
// compared here, the rest is read from the status of the chain Windows builds. Problems refuse
// trust, while notes only inform.
CertificateVerdict CheckServerCertificate(PCCERT_CONTEXT certificate, const std::wstring& serverName) {
    CertificateVerdict verdict;
    // Hashes the whole encoded certificate, so a renewed certificate has another fingerprint even
    // if it keeps its key and names.
    verdict.fingerprint = FingerprintHex(Sha256(certificate->pbCertEncoded, certificate->cbCertEncoded));
    verdict.subject = SubjectName(certificate);
    // The name first: it is its own reason, whatever else is wrong.
    if (serverName.empty()) {
        verdict.problems.push_back("The session goes through a repeater and names no server, so nothing shows that "
                                   "this certificate is the server's and not the repeater's.");
    } else if (!CertificateNameMatches(NamesOf(certificate), Narrow(serverName.c_str()), AddressBytes(serverName))) {
        verdict.problems.push_back("It is made out to \"" + verdict.subject + "\", not to " +
                                   Narrow(serverName.c_str()) + ", the server this session names.");
    }
    // 0 or 1 at this point. The catch-all at the end compares against it to see whether the chain
    // checks added a reason of their own.
    const std::size_t nameProblems = verdict.problems.size();
    // Writable arrays, because the usage structure holds non-const pointers. Both must live until
    // the chain has been built.
    char serverAuthentication[] = szOID_PKIX_KP_SERVER_AUTH;
    char* usages[] = {serverAuthentication};
    CERT_CHAIN_PARA chainPara{};
    // The size tells Windows which members the structure has. It includes the time-out only
    // because the macro at the top is defined before the Windows headers are read.
    chainPara.cbSize = sizeof chainPara;
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    // Revocation is looked up where the certificate says where; a lookup
    // that cannot finish soon is reported, it does not hold the connection.
    chainPara.dwUrlRetrievalTimeout = kRevocationTimeoutMs;
    // The root is left out of the revocation check: it is trusted by being in the store, not by an
    // issuer who could revoke it.
    const DWORD flags = CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT | CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT;
    ChainRef chain;
    // The certificate's own store is searched too, so intermediate certificates kept there can
    // complete the chain. Success means only that a chain was built; its faults are in the trust
    // status.
    if (!::CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara, flags, nullptr,
                                   chain.Out()) ||
        !chain.Get()) {
        verdict.problems.push_back("Windows could not build its chain of trust.");
        return verdict;
    }
    // A set of bits, several of which may be set at once, so an expired certificate that is also
    // revoked gets both sentences.
    const DWORD errors = chain.Get()->TrustStatus.dwErrorStatus;
    if (errors & CERT_TRUST_IS_UNTRUSTED_ROOT) {
        verdict.problems.push_back("It is not signed by an authority Windows trusts (it may be self-signed).");
    } else if (errors & CERT_TRUST_IS_PARTIAL_CHAIN) {
        verdict.problems.push_back("Windows cannot follow it to an authority it trusts.");
    }
    if (errors & CERT_TRUST_IS_NOT_TIME_VALID) verdict.problems.push_back(ValidityProblem(certificate));
    if (errors & CERT_TRUST_IS_REVOKED) verdict.problems.push_back("It has been revoked.");
    if (errors & CERT_TRUST_IS_NOT_SIGNATURE_VALID) verdict.problems.push_back("Its signature is not valid.");
    if (errors & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) {
        verdict.problems.push_back("It is not meant to identify a server (its key usage does not allow it).");
    }
    // An unfinished revocation check goes to the notes, so by itself it leaves the certificate
    // trusted. The offline case is tested first because its text is the more exact one.
    if (errors & CERT_TRUST_IS_OFFLINE_REVOCATION) {
        verdict.notes.push_back("Whether it has been revoked could not be checked: its authority's revocation list "
                                "could not be reached.");
    } else if (errors & CERT_TRUST_REVOCATION_STATUS_UNKNOWN) {
        verdict.notes.push_back("Whether it has been revoked could not be checked.");
    }
    // The bits that have their own sentence above. A bit given a new sentence there belongs in
    // this mask as well.
    const DWORD known = CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_NOT_TIME_VALID |
                        CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_NOT_VALID_FOR_USAGE |
                        CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;
    // Makes sure that a status bit without a sentence still refuses trust. With a wrong name and
    // only such a bit, the size is 1 and nameProblems is 1, so this reason is added; had expiry
    // been reported too, the size would be 2 and it is left out.
    if ((errors & ~known) != 0 && verdict.problems.size() == nameProblems) {
        verdict.problems.push_back("Windows does not trust it (chain status 0x" + std::to_string(errors) + ").");
    }
    // A certificate that could not be hashed is not trusted either, even when no problem was
    // found.
    verdict.trusted = verdict.problems.empty() && !verdict.fingerprint.empty();
    return verdict;
}

}  // namespace viewer
