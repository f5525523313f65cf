/*
 * Turns a text into a fixed-length run of hexadecimal digits under a keyed Blowfish cipher, and
 * back. KeyCipher must have keyed the cipher before either direction is used. Both directions save
 * work by relying on ECB, where a block's result depends on nothing but the key and that block:
 * Encrypt computes the padding block once and copies it, and both Decrypt forms share
 * DecryptBlocks, which stops at the text's end.
 */
#include "storage/EncryptedValue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "storage/HexCodec.h"

namespace encrypted_value {

namespace {

constexpr int kBlock = BlowfishCipher::kBlockSize;
constexpr int kBlocks = kPlainBlockSize / kBlock;

// Deciphers block after block up to the one holding the text's end (its
// first zero byte): the blocks after it need neither decoding nor
// deciphering. decode(firstDigit, block) fills one block from the digits
// from firstDigit on; false stops with nothing.
template <typename Decode>
std::optional<std::string> DecryptBlocks(const BlowfishCipher& keyedCipher, Decode&& decode) {
    std::string text;
    for (int b = 0; b < kBlocks; ++b) {
        std::uint8_t block[kBlock];
        // Each byte takes two digits, so with 8-byte blocks block 3 starts at digit 2 * 8 * 3 =
        // 48.
        if (!decode(static_cast<std::size_t>(2 * kBlock * b), block)) return std::nullopt;
        keyedCipher.Decrypt(block, block, kBlock, BlowfishCipher::ECB);
        const auto end = std::find(block, block + kBlock, std::uint8_t{0});
        text.append(block, end);
        if (end != block + kBlock) break;
    }
    return text;
}

}  // namespace

void KeyCipher(BlowfishCipher& cipher, std::string_view ansiPassword) {
    static constexpr std::uint8_t kZeroChain[8] = {};
    // Bytes past the cipher's longest key are ignored, so two passwords that differ only there
    // give the same key.
    const int length = static_cast<int>(std::min<std::size_t>(ansiPassword.size(), BlowfishCipher::kMaxKeyLength));
    cipher.MakeKey(reinterpret_cast<const std::uint8_t*>(ansiPassword.data()), length, kZeroChain);
}

std::u16string Encrypt(std::string_view ansiText, const BlowfishCipher& keyedCipher) {
    // A text longer than the plain block is cut without notice; one that fills it exactly has no
    // zero byte, and DecryptBlocks then ends after the last block.
    const std::size_t length = std::min<std::size_t>(ansiText.size(), kPlainBlockSize);
    // Rounds up: 13 bytes need (13 + 7) / 8 = 2 blocks, and an empty text needs none, so its whole
    // value is padding.
    const int textBlocks = static_cast<int>((length + kBlock - 1) / kBlock);
    std::u16string value(kDigitCount, u'0');

    std::array<std::uint8_t, kPlainBlockSize> plain{};
    std::memcpy(plain.data(), ansiText.data(), length);
    keyedCipher.Encrypt(plain.data(), plain.data(), textBlocks * kBlock, BlowfishCipher::ECB);
    PutUpperHex(plain.data(), static_cast<std::size_t>(textBlocks) * kBlock, value.data());

    // The zero padding: in ECB every zero block enciphers alike.
    if (textBlocks < kBlocks) {
        std::uint8_t zero[kBlock] = {};
        keyedCipher.Encrypt(zero, zero, kBlock, BlowfishCipher::ECB);
        char16_t group[2 * kBlock];
        PutUpperHex(zero, kBlock, group);
        for (int b = textBlocks; b < kBlocks; ++b) std::copy(group, group + 2 * kBlock, value.data() + 2 * kBlock * b);
    }
    return value;
}

std::string Decrypt(std::string_view ansiValue, const BlowfishCipher& keyedCipher) {
    // The optional holds a value because this decoder never returns false.
    return *DecryptBlocks(keyedCipher, [&](std::size_t firstDigit, std::uint8_t* block) {
        // substr throws for a start beyond the end, hence the min: a value that is too short
        // yields an empty text here, which decodes to zero bytes.
        DecodeLenientHex(ansiValue.substr(std::min(firstDigit, ansiValue.size())), block, kBlock);
        return true;
    });
}

std::optional<std::string> Decrypt(std::u16string_view storedValue, const BlowfishCipher& keyedCipher) {
    return DecryptBlocks(keyedCipher, [&](std::size_t firstDigit, std::uint8_t* block) {
        return DecodeLenientHex(storedValue.substr(std::min(firstDigit, storedValue.size())), block, kBlock);
    });
}

}  // namespace encrypted_value
