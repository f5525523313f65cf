#pragma once

// The one error type of the protocol core. Every way a server can fail the
// session (garbage, refused or failed authentication, sizes out of range, a
// closed connection) ends in an RfbError whose text is meant for the user.

#include <stdexcept>
#include <string>

namespace rfb {

enum class ErrorKind {
    Protocol,              // the server sent something malformed or out of range
    Unsupported,           // well-formed, but this viewer does not implement it
    ConnectionRefused,     // the server refused the connection and said why
    AuthenticationFailed,  // wrong password, or no password given
    Closed,                // the connection ended
};

class RfbError : public std::runtime_error {
public:
    RfbError(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    ErrorKind Kind() const noexcept { return kind_; }

private:
    ErrorKind kind_;
};

[[noreturn]] inline void ThrowProtocolError(const std::string& message) {
    throw RfbError(ErrorKind::Protocol, message);
}

}  // namespace rfb
