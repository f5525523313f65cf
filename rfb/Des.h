#pragma once

// DES (FIPS 46-3) of single blocks, and the challenge response of VNC
// authentication built on it. Written out here so that the viewer needs no
// crypto library; checked against OpenSSL's DES in the native tests.

#include <array>
#include <cstdint>
#include <string_view>

namespace rfb {

using DesBlock = std::array<std::uint8_t, 8>;

// Encrypts one 8-byte block under a 64-bit key (the parity bits are ignored).
DesBlock DesEncrypt(const DesBlock& key, const DesBlock& plain);
// Its inverse: the block that DesEncrypt turns into `cipher`.
DesBlock DesDecrypt(const DesBlock& key, const DesBlock& cipher);

// VNC authentication: the password's first 8 bytes, zero-padded, with the
// bits of each byte reversed, are the DES key that encrypts the two halves of
// the server's 16-byte challenge.
std::array<std::uint8_t, 16> VncAuthResponse(const std::array<std::uint8_t, 16>& challenge,
                                              std::string_view password);

}  // namespace rfb
