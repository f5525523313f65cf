#pragma once

// The obfuscated form in which VNC viewers and servers keep a VNC password
// in their files: the password's first eight bytes, zero-padded, DES-
// encrypted under one fixed key that every VNC program shares, as hex.
// Obfuscation, not protection: anyone can reverse it, which is why an
// import can read such passwords at all.

#include <optional>
#include <string>
#include <string_view>

// The password a hex value holds: the first sixteen hex digits (more may
// follow: some viewers write a check byte after them), decrypted and cut at
// the first zero byte, its bytes read as code page 1252. Nothing when the
// value has fewer than sixteen hex digits or another character among them.
std::optional<std::u16string> RevealVncPassword(std::u16string_view hex);

// The hex value (lower case) a viewer would write for a password; only its
// first eight bytes in code page 1252 count.
std::u16string ObfuscateVncPassword(std::u16string_view password);
