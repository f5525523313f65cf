/*
 * Matches a byte string against one fixed pattern, checking its length first so that the fixed
 * indexes stay in range.
 */
#include "reach/Greeting.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsRfbGreeting(std::string_view bytes) {
    if (bytes.size() != kRfbGreetingLength || bytes.substr(0, 4) != "RFB " || bytes[7] != '.' || bytes[11] != '\n') {
        return false;
    }
    for (std::size_t i : {4, 5, 6, 8, 9, 10}) {
        if (!IsDigit(bytes[i])) return false;
    }
    return true;
}
