/*
 * Checks DES encryption, decryption and the VNC challenge response against fixed vectors and
 * against OpenSSL's separate implementation. Block turns hex text into cipher blocks for the fixed
 * vectors, while the random tests draw from generators with constant seeds, so a failing case
 * comes back on the next run. The VNC test derives its own key with ReversedBits and encrypts each
 * half of the challenge through OpenSSL.
 */
#include <gtest/gtest.h>

// OpenSSL's legacy DES interface is the independent reference here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <random>

#include "TestData.h"
#include "rfb/Des.h"

namespace {

rfb::DesBlock OpenSslEncrypt(const rfb::DesBlock& key, const rfb::DesBlock& plain) {
    DES_cblock keyBlock;
    std::copy(key.begin(), key.end(), keyBlock);
    DES_key_schedule schedule;
    // Random keys seldom have the odd parity DES expects, so the key is set without the checks
    // that would reject them.
    DES_set_key_unchecked(&keyBlock, &schedule);
    DES_cblock in;
    DES_cblock out;
    std::copy(plain.begin(), plain.end(), in);
    DES_ecb_encrypt(&in, &out, &schedule, DES_ENCRYPT);
    rfb::DesBlock result{};
    std::copy(out, out + 8, result.begin());
    return result;
}

// The copy has no bounds check, so the text must give at most eight bytes; fewer leave zeros at
// the end.
rfb::DesBlock Block(const std::string& hex) {
    const auto bytes = HexBytes(hex);
    rfb::DesBlock block{};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

// Reverses the bits of a byte with the multiply-and-mask method, unlike the
// loop of the code under test.
std::uint8_t ReversedBits(std::uint8_t byte) {
    // The product holds five copies of the byte, the mask picks each bit once, and the remainder
    // modulo 1023 adds up the ten-bit groups. For 0x01 only bit 17 survives the mask, and 2^17
    // modulo 1023 is 2^7, giving 0x80.
    return static_cast<std::uint8_t>(((byte * 0x0202020202ULL) & 0x010884422010ULL) % 1023);
}

}  // namespace

TEST(Des, PublishedVectors) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rfb::DesEncrypt(Block(c.key), Block(c.plain)), Block(c.cipher)) << c.key;
    }
}

TEST(Des, MatchesOpenSslOnRandomKeysAndBlocks) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 2000; ++i) {
        rfb::DesBlock key{};
        rfb::DesBlock plain{};
        for (auto& b : key) b = static_cast<std::uint8_t>(random());
        for (auto& b : plain) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(rfb::DesEncrypt(key, plain), OpenSslEncrypt(key, plain)) << "case " << i;
    }
}

TEST(Des, DecryptUndoesEncryptAndMatchesThePublishedVectors) {
    EXPECT_EQ(rfb::DesDecrypt(Block("133457799BBCDFF1"), Block("85E813540F0AB405")), Block("0123456789ABCDEF"));
    EXPECT_EQ(rfb::DesDecrypt(Block("0E329232EA6D0D73"), Block("0000000000000000")), Block("8787878787878787"));
    std::mt19937_64 random(99);
    for (int i = 0; i < 500; ++i) {
        rfb::DesBlock key{};
        rfb::DesBlock plain{};
        for (auto& b : key) b = static_cast<std::uint8_t>(random());
        for (auto& b : plain) b = static_cast<std::uint8_t>(random());
        // The ciphertext comes from OpenSSL, so matching errors in DesEncrypt and DesDecrypt
        // cannot cancel out.
        ASSERT_EQ(rfb::DesDecrypt(key, OpenSslEncrypt(key, plain)), plain) << "case " << i;
    }
}

TEST(Des, VncResponseEncryptsBothHalvesUnderTheBitReversedPassword) {
    // The explicit length 5 keeps the zero byte and the x after it, which a plain C string would
    // drop.
    const std::string passwords[] = {"", "a", "secret", "12345678", "longer than eight", std::string("\xE9t\xE9\0x", 5)};
    std::mt19937_64 random(7);
    for (const std::string& password : passwords) {
        std::array<std::uint8_t, 16> challenge{};
        for (auto& b : challenge) b = static_cast<std::uint8_t>(random());
        rfb::DesBlock key{};
        // Only the first eight characters count, so "longer than eight" gives the key of "longer
        // t"; a shorter password leaves zero bytes at the end.
        for (std::size_t i = 0; i < 8 && i < password.size(); ++i) {
            key[i] = ReversedBits(static_cast<std::uint8_t>(password[i]));
        }
        rfb::DesBlock first{};
        rfb::DesBlock second{};
        std::copy_n(challenge.begin(), 8, first.begin());
        std::copy_n(challenge.begin() + 8, 8, second.begin());
        const rfb::DesBlock expectedFirst = OpenSslEncrypt(key, first);
        const rfb::DesBlock expectedSecond = OpenSslEncrypt(key, second);

        const auto response = rfb::VncAuthResponse(challenge, password);
        EXPECT_TRUE(std::equal(expectedFirst.begin(), expectedFirst.end(), response.begin())) << password;
        EXPECT_TRUE(std::equal(expectedSecond.begin(), expectedSecond.end(), response.begin() + 8)) << password;
    }
}
