#include "storage/EncryptedValue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "storage/HexCodec.h"

namespace encrypted_value {

namespace {

constexpr int kBlock = BlowfishCipher::kBlockSize;
constexpr int kBlocks = kPlainBlockSize / kBlock;

void PutHex(const std::uint8_t* bytes, std::size_t count, char16_t* out) {
    const std::u16string hex = BytesToUpperHex(bytes, count);
    std::copy(hex.begin(), hex.end(), out);
}

}  // namespace

void KeyCipher(BlowfishCipher& cipher, std::string_view ansiPassword) {
    static constexpr std::uint8_t kZeroChain[8] = {};
    const int length = static_cast<int>(std::min<std::size_t>(ansiPassword.size(), BlowfishCipher::kMaxKeyLength));
    cipher.MakeKey(reinterpret_cast<const std::uint8_t*>(ansiPassword.data()), length, kZeroChain);
}

std::u16string Encrypt(std::string_view ansiText, const BlowfishCipher& keyedCipher) {
    const std::size_t length = std::min<std::size_t>(ansiText.size(), kPlainBlockSize);
    const int textBlocks = static_cast<int>((length + kBlock - 1) / kBlock);
    std::u16string value(kDigitCount, u'0');

    std::array<std::uint8_t, kPlainBlockSize> plain{};
    std::memcpy(plain.data(), ansiText.data(), length);
    keyedCipher.Encrypt(plain.data(), plain.data(), textBlocks * kBlock, BlowfishCipher::ECB);
    PutHex(plain.data(), static_cast<std::size_t>(textBlocks) * kBlock, value.data());

    // The zero padding: in ECB every zero block enciphers alike.
    if (textBlocks < kBlocks) {
        std::uint8_t zero[kBlock] = {};
        keyedCipher.Encrypt(zero, zero, kBlock, BlowfishCipher::ECB);
        char16_t group[2 * kBlock];
        PutHex(zero, kBlock, group);
        for (int b = textBlocks; b < kBlocks; ++b) std::copy(group, group + 2 * kBlock, value.data() + 2 * kBlock * b);
    }
    return value;
}

std::string Decrypt(std::string_view ansiValue, const BlowfishCipher& keyedCipher) {
    // The text ends at its first zero byte: blocks after the one holding it
    // need neither decoding nor deciphering.
    std::string text;
    for (int b = 0; b < kBlocks; ++b) {
        const std::size_t firstDigit = static_cast<std::size_t>(2 * kBlock * b);
        std::uint8_t block[kBlock];
        DecodeLenientHex(ansiValue.substr(std::min(firstDigit, ansiValue.size())), block, kBlock);
        keyedCipher.Decrypt(block, block, kBlock, BlowfishCipher::ECB);
        const auto end = std::find(block, block + kBlock, std::uint8_t{0});
        text.append(block, end);
        if (end != block + kBlock) break;
    }
    return text;
}

}  // namespace encrypted_value
