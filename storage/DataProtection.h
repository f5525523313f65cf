#pragma once

#include <optional>
#include <string>
#include <string_view>

// The session password of a plain configuration file, protected with the
// operating system's data protection for the current user and stored as
// uppercase hexadecimal digits.

// Nothing when the system refuses to protect it.
std::optional<std::u16string> ProtectPassword(std::u16string_view password);

// The password behind a stored value; nothing when the value is no
// protected password of this user (a clear-text password, say).
std::optional<std::u16string> UnprotectPassword(std::u16string_view stored);
