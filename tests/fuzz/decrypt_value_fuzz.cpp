// Decrypts arbitrary stored values: the result is what deciphering all 1024
// decoded bytes gives (the decryption stops early at the text's end), and it
// encrypts to a value that decrypts to the same text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "storage/EncryptedValue.h"
#include "storage/HexCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t passwordLength = 1 + data[0] % 60;
    if (size < 1 + passwordLength) return 0;
    const std::string password(reinterpret_cast<const char*>(data + 1), passwordLength);
    const std::string value(reinterpret_cast<const char*>(data + 1 + passwordLength), size - 1 - passwordLength);

    BlowfishCipher cipher;
    encrypted_value::KeyCipher(cipher, password);
    const std::string text = encrypted_value::Decrypt(value, cipher);
    std::uint8_t whole[1024];
    DecodeLenientHex(value, whole, sizeof whole);
    cipher.Decrypt(whole, whole, sizeof whole, BlowfishCipher::ECB);
    std::string reference(reinterpret_cast<const char*>(whole), sizeof whole);
    reference = reference.substr(0, reference.find('\0'));
    if (text != reference) std::abort();

    const std::u16string stored = encrypted_value::Encrypt(text, cipher);
    if (stored.size() != 2048) std::abort();
    const std::string narrow(stored.begin(), stored.end());
    if (encrypted_value::Decrypt(narrow, cipher) != text) std::abort();
    return 0;
}
