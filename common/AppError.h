#pragma once

#include <exception>
#include <string>

// A failure whose text is meant for the user. Handlers let it escape; the
// application's exception display shows Message() in a message box.
class AppError : public std::exception {
public:
    explicit AppError(std::u16string message);

    const std::u16string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
};
