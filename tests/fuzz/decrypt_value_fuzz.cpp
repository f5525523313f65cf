// Decrypts arbitrary stored values: never fails, and whatever text results
// encrypts to a value that decrypts to the same text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "storage/EncryptedValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t passwordLength = 1 + data[0] % 60;
    if (size < 1 + passwordLength) return 0;
    const std::string password(reinterpret_cast<const char*>(data + 1), passwordLength);
    const std::string value(reinterpret_cast<const char*>(data + 1 + passwordLength), size - 1 - passwordLength);

    BlowfishCipher cipher;
    encrypted_value::KeyCipher(cipher, password);
    const std::string text = encrypted_value::Decrypt(value, cipher);
    if (text.size() > 1024 || text.find('\0') != std::string::npos) std::abort();

    const std::u16string stored = encrypted_value::Encrypt(text, cipher);
    if (stored.size() != 2048) std::abort();
    const std::string narrow(stored.begin(), stored.end());
    if (encrypted_value::Decrypt(narrow, cipher) != text) std::abort();
    return 0;
}
