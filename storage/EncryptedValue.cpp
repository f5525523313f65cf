#include "storage/EncryptedValue.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "storage/HexCodec.h"

namespace encrypted_value {

void KeyCipher(BlowfishCipher& cipher, std::string_view ansiPassword) {
    static constexpr std::uint8_t kZeroChain[8] = {};
    const int length = static_cast<int>(std::min<std::size_t>(ansiPassword.size(), BlowfishCipher::kMaxKeyLength));
    cipher.MakeKey(reinterpret_cast<const std::uint8_t*>(ansiPassword.data()), length, kZeroChain);
}

std::u16string Encrypt(std::string_view ansiText, const BlowfishCipher& keyedCipher) {
    std::array<std::uint8_t, kPlainBlockSize> block{};
    std::memcpy(block.data(), ansiText.data(), std::min<std::size_t>(ansiText.size(), block.size()));
    keyedCipher.Encrypt(block.data(), block.data(), kPlainBlockSize, BlowfishCipher::ECB);
    return BytesToUpperHex(block.data(), block.size());
}

std::string Decrypt(std::string_view ansiValue, const BlowfishCipher& keyedCipher) {
    std::array<std::uint8_t, kPlainBlockSize> block{};
    DecodeLenientHex(ansiValue, block.data(), block.size());
    keyedCipher.Decrypt(block.data(), block.data(), kPlainBlockSize, BlowfishCipher::ECB);
    const auto end = std::find(block.begin(), block.end(), std::uint8_t{0});
    return std::string(block.begin(), end);
}

}  // namespace encrypted_value
