/*
 * Keeps an error's text in UTF-16 and UTF-8.
 */
#include "common/AppError.h"

#include "common/Utf.h"

// message_ must stay declared before utf8_, which converts it.
AppError::AppError(std::u16string message)
    : message_(std::move(message)), utf8_(Utf16ToUtf8(message_)) {}
