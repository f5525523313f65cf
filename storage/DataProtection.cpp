#include "storage/DataProtection.h"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <cstdint>
#include <cstring>
#include <vector>

#include "storage/HexCodec.h"

namespace {

// Frees the output blob of CryptProtectData/CryptUnprotectData.
struct LocalBlob {
    DATA_BLOB blob{0, nullptr};
    ~LocalBlob() {
        if (blob.pbData) {
            ::SecureZeroMemory(blob.pbData, blob.cbData);
            ::LocalFree(blob.pbData);
        }
    }
};

// Wine's data protection loads and unloads its crypto provider on every call
// (about 3 ms a call here); one context held for the life of the process keeps
// the provider loaded and a call takes a tenth of that. Windows itself does
// not use this provider for data protection, so it costs it nothing but one
// small context.
void KeepCryptoProviderLoaded() {
    struct Provider {
        HCRYPTPROV handle = 0;
        Provider() { ::CryptAcquireContextW(&handle, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT); }
        ~Provider() {
            if (handle) ::CryptReleaseContext(handle, 0);
        }
    };
    static Provider provider;
}

}  // namespace

std::optional<std::u16string> ProtectPassword(std::u16string_view password) {
    std::vector<BYTE> plain(password.size() * sizeof(char16_t));
    std::memcpy(plain.data(), password.data(), plain.size());
    KeepCryptoProviderLoaded();
    DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
    LocalBlob out;
    const BOOL ok = ::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob);
    ::SecureZeroMemory(plain.data(), plain.size());
    if (!ok) return std::nullopt;
    return BytesToUpperHex(out.blob.pbData, out.blob.cbData);
}

std::optional<std::u16string> UnprotectPassword(std::u16string_view stored) {
    if (stored.empty()) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes = UpperHexToBytes(stored);
    if (!bytes) return std::nullopt;
    KeepCryptoProviderLoaded();
    DATA_BLOB in{static_cast<DWORD>(bytes->size()), bytes->data()};
    LocalBlob out;
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob)) {
        return std::nullopt;
    }
    if (out.blob.cbData % sizeof(char16_t) != 0) return std::nullopt;
    std::u16string password(out.blob.cbData / sizeof(char16_t), u'\0');
    std::memcpy(password.data(), out.blob.pbData, out.blob.cbData);
    return password;
}
