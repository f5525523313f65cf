// Reads arbitrary text as a server's address and checks the one meaning:
// what is read is written back in a form that reads as the same server,
// and no reading has an empty host, a host that starts with "-" or port 0.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/ServerAddress.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each byte a code unit, so that colons, brackets and digits come often.
    std::u16string text;
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char16_t>(data[i]);
    AddressFault fault = AddressFault::NoHost;
    const std::optional<ServerAddress> read = ReadServerAddress(text, &fault);
    Require(read.has_value() != AddressProblem(text, AddressKind::Server).has_value());
    if (!read) return 0;
    Require(!read->host.empty() && read->port != 0);
    Require(!ReadAsViewerOption(read->host));
    for (const bool alwaysPort : {false, true}) {
        Require(ReadServerAddress(ServerAddressText(*read, alwaysPort)) == read);
    }
    return 0;
}
