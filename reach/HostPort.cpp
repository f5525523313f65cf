/*
 * Turns a host text into a host and a 16-bit port with one cut and one integer read.
 */
#include "reach/HostPort.h"

#include "storage/ValueEncoding.h"

HostPort SplitHostPort(std::u16string_view hostText) {
    const std::size_t colon = hostText.find(u':');
    if (colon == std::u16string_view::npos) return HostPort{std::u16string(hostText), kDefaultVncPort};
    // An unreadable number gives port 0, not the default: "host:12ab" yields 0.
    const std::int32_t number = ParseStoredInteger(hostText.substr(colon + 1)).value_or(0);
    // Low 16 bits of the two's-complement value: defined for every int32.
    const auto port = static_cast<std::uint16_t>(static_cast<std::uint32_t>(number) & 0xFFFFu);
    return HostPort{std::u16string(hostText.substr(0, colon)), port};
}
