#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>

#include "TestData.h"
#include "storage/Rijndael.h"

namespace {

constexpr std::uint8_t kZeroChain[8] = {};

std::uint32_t Word(const std::vector<std::uint8_t>& b, int at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

BlowfishCipher Keyed(const std::vector<std::uint8_t>& key, const std::uint8_t* chain = kZeroChain) {
    BlowfishCipher cipher;
    cipher.MakeKey(key.data(), static_cast<int>(key.size()), chain);
    return cipher;
}

std::vector<std::uint8_t> EncryptBytes(const BlowfishCipher& cipher, std::vector<std::uint8_t> data, int mode) {
    cipher.Encrypt(data.data(), data.data(), static_cast<int>(data.size()), mode);
    return data;
}

std::vector<std::uint8_t> DecryptBytes(const BlowfishCipher& cipher, std::vector<std::uint8_t> data, int mode) {
    cipher.Decrypt(data.data(), data.data(), static_cast<int>(data.size()), mode);
    return data;
}

}  // namespace

TEST(Blowfish, PublishedVectors) {
    int ecb = 0;
    int varkey = 0;
    for (const auto& row : FixtureLines("blowfish_vectors.txt")) {
        if (row[0] == "ecb") {
            const auto key = HexBytes(row[1]);
            const auto plain = HexBytes(row[2]);
            const auto cipherText = HexBytes(row[3]);
            const BlowfishCipher cipher = Keyed(key);

            std::uint32_t left = Word(plain, 0), right = Word(plain, 4);
            cipher.EncryptBlock(left, right);
            EXPECT_EQ(left, Word(cipherText, 0)) << "key " << row[1];
            EXPECT_EQ(right, Word(cipherText, 4)) << "key " << row[1];
            cipher.DecryptBlock(left, right);
            EXPECT_EQ(left, Word(plain, 0));
            EXPECT_EQ(right, Word(plain, 4));

            // The byte interface reads each word most significant byte first.
            EXPECT_EQ(EncryptBytes(cipher, plain, BlowfishCipher::ECB), cipherText) << "key " << row[1];
            EXPECT_EQ(DecryptBytes(cipher, cipherText, BlowfishCipher::ECB), plain);
            ++ecb;
        } else if (row[0] == "varkey") {
            // Key lengths 1 to 24 bytes, each a prefix of the same key.
            const BlowfishCipher cipher = Keyed(HexBytes(row[1]));
            EXPECT_EQ(EncryptBytes(cipher, HexBytes("FEDCBA9876543210"), BlowfishCipher::ECB), HexBytes(row[2]))
                << "key length " << row[1].size() / 2;
            ++varkey;
        }
    }
    EXPECT_EQ(ecb, 34);
    EXPECT_EQ(varkey, 24);
}

TEST(Blowfish, ChainingModesKnownAnswersAndRoundTrips) {
    std::map<std::string, std::vector<std::uint8_t>> chain;
    for (const auto& row : FixtureLines("blowfish_vectors.txt")) {
        if (row.size() == 2) chain[row[0]] = HexBytes(row[1]);
    }
    ASSERT_EQ(chain.size(), 5u);
    const BlowfishCipher cipher = Keyed(chain["chain-key"], chain["chain-iv"].data());
    const auto& plain = chain["chain-plain"];

    EXPECT_EQ(EncryptBytes(cipher, plain, BlowfishCipher::CBC), chain["cbc"]);
    EXPECT_EQ(DecryptBytes(cipher, chain["cbc"], BlowfishCipher::CBC), plain);

    // Whole-block feedback: the published stream for the first three blocks.
    const std::vector<std::uint8_t> cfbPlain(plain.begin(), plain.begin() + 24);
    EXPECT_EQ(EncryptBytes(cipher, cfbPlain, BlowfishCipher::CFB), chain["cfb"]);
    EXPECT_EQ(DecryptBytes(cipher, chain["cfb"], BlowfishCipher::CFB), cfbPlain);

    // Every call starts from the initial chain: a second call gives the same.
    EXPECT_EQ(EncryptBytes(cipher, plain, BlowfishCipher::CBC), chain["cbc"]);

    // Unknown modes work as ECB.
    EXPECT_EQ(EncryptBytes(cipher, plain, 7), EncryptBytes(cipher, plain, BlowfishCipher::ECB));
    EXPECT_NE(EncryptBytes(cipher, plain, BlowfishCipher::CBC), EncryptBytes(cipher, plain, BlowfishCipher::ECB));
}

TEST(Blowfish, KeyLengthsBeyond56BytesUseTheFirst56) {
    std::vector<std::uint8_t> key(64);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::vector<std::uint8_t> block = HexBytes("0123456789ABCDEF");

    const auto with = [&](std::size_t length) {
        return EncryptBytes(Keyed({key.begin(), key.begin() + length}), block, BlowfishCipher::ECB);
    };
    EXPECT_EQ(with(64), with(56));
    EXPECT_EQ(with(57), with(56));
    EXPECT_NE(with(56), with(55));  // the 56th byte still counts
    EXPECT_NE(with(8), with(1));
}

TEST(Blowfish, PartialBlocksAreNeitherReadNorWritten) {
    const BlowfishCipher cipher = Keyed(HexBytes("0123456789ABCDEF"));
    std::array<std::uint8_t, 12> out;
    out.fill(0xAA);
    const std::array<std::uint8_t, 12> in = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

    cipher.Encrypt(in.data(), out.data(), 12, BlowfishCipher::ECB);
    std::vector<std::uint8_t> firstBlock(in.begin(), in.begin() + 8);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8),
              EncryptBytes(cipher, firstBlock, BlowfishCipher::ECB));
    for (int i = 8; i < 12; ++i) EXPECT_EQ(out[i], 0xAA) << "byte " << i;

    out.fill(0xAA);
    cipher.Decrypt(in.data(), out.data(), 7, BlowfishCipher::CBC);
    for (std::uint8_t b : out) EXPECT_EQ(b, 0xAA);
}
