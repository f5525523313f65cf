#pragma once

// The viewer's command line, read into plain values. Portable, so the rules
// are table-tested natively; the program hands it CommandLineToArgvW's words.
//
// Words:
//   server                 the first bare word: host, host:N, host::port, [v6]:N
//   -proxy REPEATER ID     connect through a repeater (the two words after it)
//   -password P  -user U  -encoding E  -dsmplugin NAME  -classname C  -InfoMsg T
//   -passwordpipe H        the password comes through the inherited pipe whose
//                          handle is the number H (the manager's way: no
//                          password on the command line)
//   -quality N (0..9)  -nojpeg   (the JPEG level for Tight; lossless without JPEG)
//   switches: -nostatus -directx -noborder -notoolbar -viewOnly -nocursorshape
//             -noremotecursor -disableclipboard -JapKeyboard
//             -resizeremote (the server's desktop takes the window's size)
// Option names are matched without regard to letter case. An option that
// takes a value takes the next word, whatever it is: "-password -nojpeg" is
// the password "-nojpeg", and an empty value is an empty word ("").
// Only at the end of the line is the value missing, and then empty.
// Unknown options are ignored (only the word itself), and so are bare words
// after the server.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

enum class CursorMode {
    Local,       // the server sends the cursor's shape; it is the local cursor
    InPicture,   // -nocursorshape: the server draws the cursor into the picture
    Hidden,      // -noremotecursor: no remote cursor at all, the local arrow
};

struct ViewerOptions {
    std::u16string server;            // as given, possibly empty
    bool useRepeater = false;
    std::u16string repeater;          // -proxy's first value
    std::u16string repeaterId;        // -proxy's second value
    std::optional<std::u16string> password;
    std::optional<std::uint32_t> passwordPipe;  // a handle value
    std::u16string user;
    std::u16string encoding;          // the editor's encoder name
    bool encryptionPlugin = false;    // -dsmplugin given (with any name)
    std::u16string encryptionPluginName;
    std::u16string className;
    std::u16string infoMessage;
    int jpegQuality = 8;              // -1: no JPEG
    bool viewOnly = false;
    CursorMode cursor = CursorMode::Local;
    bool clipboard = true;
    bool japaneseKeyboard = false;
    bool resizeRemote = false;        // ask the server to resize its desktop to the window
    bool operator==(const ViewerOptions&) const = default;
};

ViewerOptions ParseViewerArguments(const std::vector<std::u16string>& words);

// The bytes a password is sent as: Latin-1 where it reaches, as other
// viewers send it; UTF-8 beyond.
std::string PasswordBytes(std::u16string_view password);

// "-dsmplugin TLS" (any letter case): no plug-in, but this viewer's own TLS
// (VeNCrypt), required for the connection. Other plug-in names are refused.
bool RequiresOwnTls(const ViewerOptions& options);

// Where to connect: the server's text read as the manager reads it (see
// ReadServerAddress: "host:N" below 100 a display, "host::N" a port, an
// IPv6 address with or without brackets); nothing when it is no address.
struct ServerAddress {
    std::string host;  // UTF-8, for the resolver
    std::uint16_t port = 5900;
    bool operator==(const ServerAddress&) const = default;
};
std::optional<ServerAddress> ParseServerAddress(std::u16string_view text);

// What a viewer sends a repeater before the RFB handshake: "ID:" and the
// number, zero-padded to 250 bytes. Nothing when the ID is empty, is not all
// ASCII digits or does not fit.
inline constexpr std::size_t kRepeaterIdSize = 250;
std::optional<std::array<std::uint8_t, kRepeaterIdSize>> RepeaterIdBlock(std::u16string_view id);

// The first bytes some repeaters send a viewer before the server's own
// version (a version no server has): they are skipped.
inline constexpr std::string_view kRepeaterGreeting = "RFB 000.000\n";

}  // namespace viewer
