#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/Rijndael.h"

// The encrypted form of one stored text. The text's ANSI bytes, padded with
// zero bytes to 1024, are enciphered in ECB mode under the master password
// and written as 2048 uppercase hexadecimal digits. Callers convert between
// UTF-16 and the system's ANSI code page; these functions work on its bytes.
namespace encrypted_value {

constexpr int kPlainBlockSize = 1024;
constexpr int kDigitCount = 2 * kPlainBlockSize;

// Keys the cipher with the password's first 56 bytes and a zero chain block.
// The password must not be empty.
void KeyCipher(BlowfishCipher& cipher, std::string_view ansiPassword);

std::u16string Encrypt(std::string_view ansiText, const BlowfishCipher& keyedCipher);

// Decodes the stored digits by the lenient rules, deciphers the 1024 bytes
// and returns them up to the first zero byte. Never fails: a damaged value
// decrypts to whatever bytes result.
std::string Decrypt(std::string_view ansiValue, const BlowfishCipher& keyedCipher);

// The same straight from the stored UTF-16 text, without its ANSI copy
// (most values are all ASCII). Nothing when a digit it reads lies beyond
// ASCII: the ANSI form above decides then.
std::optional<std::string> Decrypt(std::u16string_view storedValue, const BlowfishCipher& keyedCipher);

}  // namespace encrypted_value
