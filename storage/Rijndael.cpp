/*
 * Runs Blowfish over 8-byte blocks. MakeKey must come first: it fills the tables p_ and s_ from
 * the key and stores the starting chain block. Encrypt and Decrypt then load each block as two
 * words, pass them through the block functions in the chosen mode and store the result. They only
 * read the tables and the chain, so calls don't affect one another.
 */
#include "storage/Rijndael.h"

#include <algorithm>
#include <cstring>

namespace {

#include "storage/BlowfishPi.inc"

std::uint32_t LoadWord(const std::uint8_t* bytes) {
    // Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 bits would
    // not fit a signed int. Bytes 01 02 03 04 give 0x01020304.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

void StoreWord(std::uint32_t word, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(word >> 24);
    bytes[1] = static_cast<std::uint8_t>(word >> 16);
    bytes[2] = static_cast<std::uint8_t>(word >> 8);
    bytes[3] = static_cast<std::uint8_t>(word);
}

}  // namespace

std::uint32_t BlowfishCipher::Round(std::uint32_t x) const {
    // The sums wrap modulo 2^32 and the order add, xor, add matters. 0x01020304 picks s_[0][1],
    // s_[1][2], s_[2][3] and s_[3][4].
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void BlowfishCipher::EncryptBlock(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left;
    std::uint32_t r = right;
    // Two rounds per pass, with l and r trading roles instead of being swapped.
    for (int i = 0; i < 16; i += 2) {
        l ^= p_[i];
        r ^= Round(l);
        r ^= p_[i + 1];
        l ^= Round(r);
    }
    left = r ^ p_[17];
    right = l ^ p_[16];
}

void BlowfishCipher::DecryptBlock(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left;
    std::uint32_t r = right;
    // The same network with p_ taken backwards: 17 down to 2 here, then 1 and 0 below.
    for (int i = 17; i > 1; i -= 2) {
        l ^= p_[i];
        r ^= Round(l);
        r ^= p_[i - 1];
        l ^= Round(r);
    }
    left = r ^ p_[0];
    right = l ^ p_[1];
}

void BlowfishCipher::MakeKey(const std::uint8_t* key, int length, const std::uint8_t* chain8) {
    std::memcpy(p_, kInitialP, sizeof p_);
    std::memcpy(s_, kInitialS, sizeof s_);
    chain_[0] = LoadWord(chain8);
    chain_[1] = LoadWord(chain8 + 4);

    const int used = std::min(length, kMaxKeyLength);
    if (used > 0) {
        int position = 0;
        // The key repeats until all 18 words are covered: five bytes k0..k4 give k0k1k2k3, then
        // k4k0k1k2.
        for (std::uint32_t& entry : p_) {
            std::uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = (word << 8) | key[position];
                position = (position + 1) % used;
            }
            entry ^= word;
        }
    }

    // One block runs on through both loops without being reset, and each result replaces table
    // entries the next encryption already uses, so p_ must be filled before s_ and in this order.
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (int i = 0; i < 18; i += 2) {
        EncryptBlock(left, right);
        p_[i] = left;
        p_[i + 1] = right;
    }
    for (auto& box : s_) {
        for (int i = 0; i < 256; i += 2) {
            EncryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

void BlowfishCipher::Encrypt(const std::uint8_t* in, std::uint8_t* out, int count, int mode) const {
    // Chaining works on a copy, so chain_ stays as MakeKey left it.
    std::uint32_t work[2] = {chain_[0], chain_[1]};
    for (int offset = 0; offset + kBlockSize <= count; offset += kBlockSize) {
        std::uint32_t left = LoadWord(in + offset);
        std::uint32_t right = LoadWord(in + offset + 4);
        if (mode == CBC) {
            left ^= work[0];
            right ^= work[1];
            EncryptBlock(left, right);
            work[0] = left;
            work[1] = right;
        } else if (mode == CFB) {
            // The previous ciphertext block is encrypted and XORed over the data; the data itself
            // never enters the cipher.
            EncryptBlock(work[0], work[1]);
            left ^= work[0];
            right ^= work[1];
            work[0] = left;
            work[1] = right;
        } else {
            EncryptBlock(left, right);
        }
        StoreWord(left, out + offset);
        StoreWord(right, out + offset + 4);
    }
}

void BlowfishCipher::Decrypt(const std::uint8_t* in, std::uint8_t* out, int count, int mode) const {
    std::uint32_t work[2] = {chain_[0], chain_[1]};
    for (int offset = 0; offset + kBlockSize <= count; offset += kBlockSize) {
        // The ciphertext words are kept because they chain into the next block, and storing the
        // output may overwrite them when in and out are the same buffer.
        const std::uint32_t inLeft = LoadWord(in + offset);
        const std::uint32_t inRight = LoadWord(in + offset + 4);
        std::uint32_t left = inLeft;
        std::uint32_t right = inRight;
        if (mode == CBC) {
            DecryptBlock(left, right);
            left ^= work[0];
            right ^= work[1];
            work[0] = inLeft;
            work[1] = inRight;
        } else if (mode == CFB) {
            // Decryption also uses EncryptBlock here, as it must produce the same words that were
            // XORed in.
            EncryptBlock(work[0], work[1]);
            left ^= work[0];
            right ^= work[1];
            work[0] = inLeft;
            work[1] = inRight;
        } else {
            DecryptBlock(left, right);
        }
        StoreWord(left, out + offset);
        StoreWord(right, out + offset + 4);
    }
}
