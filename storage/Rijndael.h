#pragma once

#include <cstdint>

// Blowfish, the published 64-bit block cipher with 16 rounds and keys of up
// to 448 bits. (The module keeps its historical name; the cipher is not AES.)
// Within a block the two 32-bit words are read and written most significant
// byte first: bytes 0..3 form the left word.
class BlowfishCipher {
public:
    // Modes of Encrypt and Decrypt; any other number works as ECB.
    static constexpr int ECB = 0;
    static constexpr int CBC = 1;
    static constexpr int CFB = 2;

    static constexpr int kMaxKeyLength = 56;
    static constexpr int kBlockSize = 8;

    // Builds the key schedule from key[0..length) (at most 56 bytes are used;
    // length must be at least 1) and stores chain8 as the initial chain.
    void MakeKey(const std::uint8_t* key, int length, const std::uint8_t* chain8);

    void EncryptBlock(std::uint32_t& left, std::uint32_t& right) const;
    void DecryptBlock(std::uint32_t& left, std::uint32_t& right) const;

    // Process the whole 8-byte blocks of in[0..count); a rest of fewer than
    // 8 bytes is neither read nor written. Every call chains from the initial
    // chain block: the cipher's state is never changed by them. in and out
    // may be the same buffer.
    void Encrypt(const std::uint8_t* in, std::uint8_t* out, int count, int mode) const;
    void Decrypt(const std::uint8_t* in, std::uint8_t* out, int count, int mode) const;

private:
    std::uint32_t Round(std::uint32_t x) const;

    std::uint32_t chain_[2] = {0, 0};
    std::uint32_t p_[18] = {};
    std::uint32_t s_[4][256] = {};
};
