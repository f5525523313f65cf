#include <gtest/gtest.h>

#include "vncviewer/CertificateTrust.h"

using viewer::TrustDecision;
using viewer::TrustedCertificate;

namespace {

const std::string kA = std::string(63, 'a') + "1";
const std::string kB = std::string(63, 'b') + "2";

}  // namespace

TEST(CertificateTrust, ParsesTheFileAndSkipsWhatIsNoEntry) {
    const std::string text = "# comment\n"
                             "server.example " + kA + "\n"
                             "\n"
                             "  Other.Example\t" + std::string(63, 'B') + "2  \r\n"
                             "short 1234\n"
                             "nofingerprint\n"
                             "bad-hex " + std::string(63, 'g') + "0\n"
                             "server.example " + kB;  // a later line for a host replaces the earlier one
    const std::vector<TrustedCertificate> expected = {{"server.example", kB}, {"other.example", kB}};
    EXPECT_EQ(viewer::ParseTrustedCertificates(text), expected);
}

TEST(CertificateTrust, SerializedFileReadsBackTheSame) {
    std::vector<TrustedCertificate> entries;
    viewer::TrustCertificate(entries, "Host.One", kA);
    viewer::TrustCertificate(entries, "10.0.0.2", kB);
    viewer::TrustCertificate(entries, "host.one", kB);  // replaced, not added
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (TrustedCertificate{"host.one", kB}));
    EXPECT_EQ(viewer::ParseTrustedCertificates(viewer::SerializeTrustedCertificates(entries)), entries);
}

TEST(CertificateTrust, Decisions) {
    const std::vector<TrustedCertificate> store = {{"pinned.example", kA}};
    const struct {
        const char* host;
        std::string fingerprint;
        bool windowsTrustsIt;
        TrustDecision decision;
    } cases[] = {
        {"pinned.example", kA, false, TrustDecision::Accept},
        {"PINNED.example", kA, false, TrustDecision::Accept},
        {"pinned.example", kB, false, TrustDecision::RefuseChanged},
        {"pinned.example", kB, true, TrustDecision::RefuseChanged},  // as SSH: the pinned one holds
        {"other.example", kA, false, TrustDecision::Ask},            // a fingerprint trusts only for its host
        {"other.example", kB, true, TrustDecision::Accept},
        {"other.example", kB, false, TrustDecision::Ask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.fingerprint.substr(0, 2) + " windows " + std::to_string(c.windowsTrustsIt));
        EXPECT_EQ(viewer::DecideTrust(store, c.host, c.fingerprint, c.windowsTrustsIt), c.decision);
    }
}

TEST(CertificateTrust, FingerprintTexts) {
    std::vector<std::uint8_t> digest(32);
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 8 + 0x0F);
    const std::string hex = viewer::FingerprintHex(digest);
    EXPECT_EQ(hex.substr(0, 8), "0f171f27");
    EXPECT_EQ(hex.size(), 64u);
    EXPECT_EQ(viewer::FingerprintDisplay(hex).substr(0, 12), "0F:17:1F:27:");
    EXPECT_EQ(viewer::FingerprintDisplay(hex).size(), 64u + 31u);
    EXPECT_EQ(viewer::FingerprintHex({}), "");
}
