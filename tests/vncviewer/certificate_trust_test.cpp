/*
 * Checks how the viewer decides whether to believe a server's certificate, using literal data
 * only, without a file or a connection. A key built from host, port and perhaps a repeater ID
 * selects one stored fingerprint; the store is a plain vector that the tests parse, change,
 * serialize and pass to the decision. Matching a certificate's names against the host is tested
 * apart from that store, as is turning a digest into text.
 */
#include <gtest/gtest.h>

#include "vncviewer/CertificateTrust.h"

using viewer::TrustDecision;
using viewer::TrustedCertificate;

namespace {

// Both are 64 hex digits, the length of a 32-byte digest in hex. They differ from the first
// character on, so the two-character prefix in the decision test's trace tells them apart.
const std::string kA = std::string(63, 'a') + "1";
const std::string kB = std::string(63, 'b') + "2";

}  // namespace

TEST(CertificateTrust, ParsesTheFileAndSkipsWhatIsNoEntry) {
    // Two good lines differ in form: the second has leading blanks, a tab, capitals, trailing
    // blanks and a carriage return, and must still come out trimmed and in lower case. Three
    // others are dropped without stopping the parse: a fingerprint of four digits, a line with no
    // fingerprint, and 64 characters that include the non-hex 'g'. The last line has no newline
    // and still counts.
    const std::string text = "# comment\n"
                             "server.example:5901 " + kA + "\n"
                             "\n"
                             "  Other.Example:5900\t" + std::string(63, 'B') + "2  \r\n"
                             "short 1234\n"
                             "nofingerprint\n"
                             "bad-hex:5900 " + std::string(63, 'g') + "0\n"
                             "server.example:5901 " + kB;  // a later line for a key replaces the earlier one
    // The replaced entry keeps its first place although its fingerprint comes from the last line,
    // so the order here matters as much as the content.
    const std::vector<TrustedCertificate> expected = {{"server.example:5901", kB}, {"other.example:5900", kB}};
    EXPECT_EQ(viewer::ParseTrustedCertificates(text), expected);
}

TEST(CertificateTrust, SerializedFileReadsBackTheSame) {
    std::vector<TrustedCertificate> entries;
    // The key is put in lower case when it is built, which is why "Host.One" here and "host.one"
    // two calls later name the same entry.
    viewer::TrustCertificate(entries, viewer::TrustKey("Host.One", 5900), kA);
    viewer::TrustCertificate(entries, viewer::TrustKey("10.0.0.2", 5500, "1234"), kB);
    viewer::TrustCertificate(entries, viewer::TrustKey("host.one", 5900), kB);  // replaced, not added
    viewer::TrustCertificate(entries, viewer::TrustKey("host.one", 5901), kA);  // another port, another entry
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (TrustedCertificate{"host.one:5900", kB}));
    // Comparing whole vectors checks order too, and takes the repeater key with its "/id:" part
    // through the file format.
    EXPECT_EQ(viewer::ParseTrustedCertificates(viewer::SerializeTrustedCertificates(entries)), entries);
}

TEST(CertificateTrust, KeysNameServerAndPortOrRepeaterAndId) {
    const struct {
        const char* host;
        std::uint16_t port;
        const char* id;
        const char* key;
    } cases[] = {
        {"Server.Example", 5901, "", "server.example:5901"},
        {"10.0.0.2", 5900, "", "10.0.0.2:5900"},
        {"fe80::1", 5900, "", "[fe80::1]:5900"},
        {"repeater.example", 5500, "1234", "repeater.example:5500/id:1234"},
        {"::1", 5500, "7", "[::1]:5500/id:7"},
    };
    // An IPv6 address gets brackets because its own colons would otherwise run into the one before
    // the port. An empty ID adds no suffix, so a direct server and a repeater without an ID have
    // keys of the same form.
    for (const auto& c : cases) EXPECT_EQ(viewer::TrustKey(c.host, c.port, c.id), c.key);

    // For a direct connection the host doubles as the name the certificate must bear, while the
    // store key and the text for the user are the same string.
    const viewer::CertificateOwner direct = viewer::DirectCertificateOwner("srv.example", 5901);
    EXPECT_EQ(direct, (viewer::CertificateOwner{"srv.example", "srv.example:5901", "srv.example:5901"}));
    // Through a repeater the repeater's name is never the one the certificate must bear.
    const viewer::CertificateOwner unnamed = viewer::RepeaterCertificateOwner("rep.example", 5500, "1234", "");
    // With no server name given, the first field stays empty instead of falling back to the
    // repeater's host. The name matching test below shows that an empty host matches nothing.
    EXPECT_EQ(unnamed, (viewer::CertificateOwner{"", "rep.example:5500/id:1234", "ID 1234 at the repeater rep.example:5500"}));
    EXPECT_EQ(viewer::RepeaterCertificateOwner("rep.example", 5500, "1234", "srv.example").serverName, "srv.example");
}

// A stored fingerprint for the key settles the matter first: the same one is accepted, a different
// one refused, whatever Windows says. Only a key without an entry falls back to Windows, which
// leads to Accept if it trusts the certificate and to Ask if not. The PINNED row passes its key in
// directly, without TrustKey, so the lookup itself has to ignore letter case.
TEST(CertificateTrust, Decisions) {
    const std::vector<TrustedCertificate> store = {{"pinned.example:5901", kA},
                                                   {"rep.example:5500/id:1234", kA},
                                                   {"old.example", kA}};  // an earlier version's line: host only
    const struct {
        std::string key;
        std::string fingerprint;
        bool windowsTrustsIt;
        TrustDecision decision;
    } cases[] = {
        {"pinned.example:5901", kA, false, TrustDecision::Accept},
        {"PINNED.example:5901", kA, false, TrustDecision::Accept},
        {"pinned.example:5901", kB, false, TrustDecision::RefuseChanged},
        {"pinned.example:5901", kB, true, TrustDecision::RefuseChanged},  // as SSH: the pinned one holds
        {"pinned.example:5902", kA, false, TrustDecision::Ask},           // another port of the host
        {"pinned.example:5902", kB, false, TrustDecision::Ask},
        {"other.example:5901", kA, false, TrustDecision::Ask},            // a fingerprint trusts only for its server
        {"other.example:5901", kB, true, TrustDecision::Accept},
        {"other.example:5901", kB, false, TrustDecision::Ask},
        {"rep.example:5500/id:1234", kA, false, TrustDecision::Accept},
        {"rep.example:5500/id:1234", kB, false, TrustDecision::RefuseChanged},
        {"rep.example:5500/id:999", kA, false, TrustDecision::Ask},       // another server behind the repeater
        {"rep.example:5500", kA, false, TrustDecision::Ask},              // the repeater's own port
        {"old.example:5900", kA, false, TrustDecision::Ask},              // a host-only line vouches for no port
        {"old.example:5900", kB, false, TrustDecision::Ask},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " " + c.fingerprint.substr(0, 2) + " windows " + std::to_string(c.windowsTrustsIt));
        EXPECT_EQ(viewer::DecideTrust(store, c.key, c.fingerprint, c.windowsTrustsIt), c.decision);
    }
}

TEST(CertificateTrust, NameMatchesHost) {
    using Bytes = std::vector<std::uint8_t>;
    // Addresses are compared as raw bytes, 4 for IPv4 and 16 for IPv6, and handed over beside the
    // host text. Rows with an empty address stand for hosts given by name.
    const Bytes loopback = {127, 0, 0, 1};
    const Bytes v6loopback = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // The fields are DNS names, IP addresses and the common name, in that order. The common name
    // counts only when the certificate has no alternative names, hence the separate cnOnly and
    // cnAddress sets.
    const viewer::CertificateNames alt{{"vnc.example.com", "*.desk.example.com"}, {loopback}, "ignored.example"};
    const viewer::CertificateNames cnOnly{{}, {}, "Old.Example.com"};
    const viewer::CertificateNames cnAddress{{}, {}, "127.0.0.1"};
    // A wildcard is honoured only as the complete leftmost label, with more than one label after
    // it. "*.com" is too wide, "a*" covers part of a label, and the other two have a star further
    // in.
    const viewer::CertificateNames badWildcards{{"*.com", "a*.example.com", "*.*.example.com", "vnc.*.example.com"}, {}, ""};
    const struct {
        const char* what;
        const viewer::CertificateNames* names;
        const char* host;
        Bytes address;
        bool matches;
    } cases[] = {
        {"DNS entry", &alt, "vnc.example.com", {}, true},
        {"letter case and root dot", &alt, "VNC.Example.COM.", {}, true},
        {"other name", &alt, "evil.example.com", {}, false},
        {"wildcard covers one label", &alt, "a.desk.example.com", {}, true},
        {"wildcard not two labels", &alt, "a.b.desk.example.com", {}, false},
        {"wildcard not the bare domain", &alt, "desk.example.com", {}, false},
        {"common name ignored beside alt names", &alt, "ignored.example", {}, false},
        {"IP entry", &alt, "127.0.0.1", loopback, true},
        {"other address", &alt, "127.0.0.2", {127, 0, 0, 2}, false},
        {"an address is no DNS name", &alt, "::1", v6loopback, false},
        {"common name when no alt names", &cnOnly, "old.example.com", {}, true},
        {"common name other host", &cnOnly, "new.example.com", {}, false},
        {"address in the common name", &cnAddress, "127.0.0.1", loopback, true},
        {"no host known", &alt, "", {}, false},
        {"too wide or partial wildcards", &badWildcards, "example.com", {}, false},
        {"partial wildcard label", &badWildcards, "ab.example.com", {}, false},
        {"wildcard on one label only", &badWildcards, "vnc.x.example.com", {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(viewer::CertificateNameMatches(*c.names, c.host, c.address), c.matches) << c.what;
    }
}

TEST(CertificateTrust, FingerprintTexts) {
    std::vector<std::uint8_t> digest(32);
    // The bytes run 0x0F, 0x17, 0x1F, 0x27 and so on; the last, 31 * 8 + 15 = 263, wraps to 0x07.
    // Starting below 0x10 shows that each byte keeps its leading zero.
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 8 + 0x0F);
    const std::string hex = viewer::FingerprintHex(digest);
    EXPECT_EQ(hex.substr(0, 8), "0f171f27");
    EXPECT_EQ(hex.size(), 64u);
    EXPECT_EQ(viewer::FingerprintDisplay(hex).substr(0, 12), "0F:17:1F:27:");
    // 32 pairs of digits have 31 colons between them and none at the end.
    EXPECT_EQ(viewer::FingerprintDisplay(hex).size(), 64u + 31u);
    EXPECT_EQ(viewer::FingerprintHex({}), "");
}
