/*
 * Turns the command line's words into a ViewerOptions in one pass from left to right, looking each
 * word up in a table of names that ignores letter case. A word that is no known option is either
 * dropped or taken as the server, and where an option is repeated the later one usually wins. The
 * remaining functions work on the text collected that way: they give the bytes of a password, the
 * host and port to connect to, the block for a repeater, and whether TLS was asked for.
 */
#include "vncviewer/ViewerOptions.h"

#include <algorithm>

#include "common/ServerAddress.h"
#include "common/Utf.h"

namespace viewer {
namespace {

// Folds ASCII letters only, which is enough for the option names and does not depend on the user's
// locale.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// With both ends given, std::equal also compares the lengths, so "-pass" does not match
// "-password".
bool SameName(std::u16string_view a, std::u16string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

enum class Option {
    None,
    Proxy, Password, PasswordPipe, User, Encoding, DsmPlugin, ClassName, InfoMsg, Quality,
    NoJpeg, NoStatus, DirectX, NoBorder, NoToolbar, ViewOnly, NoCursorShape, NoRemoteCursor,
    DisableClipboard, JapKeyboard, ResizeRemote,
};

struct NamedOption {
    std::u16string_view name;
    Option option;
};

constexpr NamedOption kOptions[] = {
    {u"-proxy", Option::Proxy},
    {u"-password", Option::Password},
    {u"-passwordpipe", Option::PasswordPipe},
    {u"-user", Option::User},
    {u"-encoding", Option::Encoding},
    {u"-dsmplugin", Option::DsmPlugin},
    {u"-classname", Option::ClassName},
    {u"-InfoMsg", Option::InfoMsg},
    {u"-quality", Option::Quality},
    {u"-nojpeg", Option::NoJpeg},
    {u"-nostatus", Option::NoStatus},
    {u"-directx", Option::DirectX},
    {u"-noborder", Option::NoBorder},
    {u"-notoolbar", Option::NoToolbar},
    {u"-viewOnly", Option::ViewOnly},
    {u"-nocursorshape", Option::NoCursorShape},
    {u"-noremotecursor", Option::NoRemoteCursor},
    {u"-disableclipboard", Option::DisableClipboard},
    {u"-JapKeyboard", Option::JapKeyboard},
    {u"-resizeremote", Option::ResizeRemote},
};

// None covers bare words and unknown options alike; the parser tells them apart.
Option OptionNamed(std::u16string_view word) {
    for (const NamedOption& named : kOptions) {
        if (SameName(word, named.name)) return named.option;
    }
    return Option::None;
}

// Digits only, in range: the number; otherwise nothing.
std::optional<unsigned> SmallNumber(std::u16string_view text, unsigned limit) {
    // Six digits at most keep the sum below 1,000,000, so it cannot overflow before the limit is
    // checked. Leading zeros count as digits: "0007" is 7, "0000007" is refused.
    if (text.empty() || text.size() > 6) return std::nullopt;
    unsigned value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - u'0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

// A handle's value: decimal digits up to 32 bits.
std::optional<std::uint32_t> HandleNumber(std::u16string_view text) {
    // Ten digits reach 9,999,999,999, more than 32 bits hold, hence the 64-bit sum: 4294967295
    // passes and 4294967296 is refused below.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - u'0');
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string PasswordBytes(std::u16string_view password) {
    const bool latin1 = std::all_of(password.begin(), password.end(), [](char16_t c) { return c <= 0xFF; });
    // One character beyond Latin-1 changes the whole password's encoding: "é" alone is the byte
    // E9, but in "é€" it becomes C3 A9.
    if (!latin1) return Utf16ToUtf8(password);
    std::string bytes;
    for (char16_t c : password) bytes += static_cast<char>(static_cast<unsigned char>(c));
    return bytes;
}

bool RequiresOwnTls(const ViewerOptions& options) {
    const std::u16string& name = options.encryptionPluginName;
    // The length is tested before the letters are indexed, so an empty name, as from "-dsmplugin"
    // at the end of the line, gives false.
    return options.encryptionPlugin && name.size() == 3 && (name[0] == u'T' || name[0] == u't') &&
           (name[1] == u'L' || name[1] == u'l') && (name[2] == u'S' || name[2] == u's');
}

ViewerOptions ParseViewerArguments(const std::vector<std::u16string>& words) {
    ViewerOptions options;
    bool haveServer = false;
    std::size_t i = 0;
    // The value of an option: the next word, whatever it holds, so that no
    // value (a password "-nojpeg") can become an option of its own.
    auto value = [&]() -> std::u16string {
        // Advances the loop's own index, so the word taken as a value is not looked at again as an
        // option. At the end of the line the index stays put and the value is empty.
        if (i + 1 < words.size()) return words[++i];
        return {};
    };
    for (; i < words.size(); ++i) {
        const std::u16string& word = words[i];
        const Option option = OptionNamed(word);
        if (option == Option::None) {
            // Only this word is skipped. The word after it is read on its own, so in "-foo bar"
            // the "bar" becomes the server if none was given before.
            if (ReadAsViewerOption(word)) continue;  // unknown option
            // A flag rather than a test for empty text: a server given as an empty word still
            // counts as the first one.
            if (!haveServer) {
                options.server = word;
                haveServer = true;
            }
            continue;
        }
        switch (option) {
            case Option::Proxy:
                options.useRepeater = true;
                // Two statements, because the order matters: the first call takes the repeater's
                // address, the second its ID.
                options.repeater = value();
                options.repeaterId = value();
                break;
            case Option::Password: options.password = value(); break;
            // Text that is no valid handle clears the option, even if an earlier -passwordpipe had
            // set it.
            case Option::PasswordPipe: options.passwordPipe = HandleNumber(value()); break;
            case Option::User: options.user = value(); break;
            case Option::Encoding: options.encoding = value(); break;
            case Option::DsmPlugin:
                options.encryptionPlugin = true;
                options.encryptionPluginName = value();
                break;
            case Option::ClassName: options.className = value(); break;
            case Option::InfoMsg: options.infoMessage = value(); break;
            case Option::Quality: {
                // The value is used up even when it is refused: "-quality 12" leaves the level as
                // it was. -nojpeg writes the same field, so the later of the two decides.
                const std::optional<unsigned> level = SmallNumber(value(), 9);
                if (level) options.jpegQuality = static_cast<int>(*level);
                break;
            }
            case Option::NoJpeg: options.jpegQuality = -1; break;
            case Option::ViewOnly: options.viewOnly = true; break;
            // Shares its field with -noremotecursor; the last one on the line holds.
            case Option::NoCursorShape: options.cursor = CursorMode::InPicture; break;
            case Option::NoRemoteCursor: options.cursor = CursorMode::Hidden; break;
            case Option::DisableClipboard: options.clipboard = false; break;
            case Option::JapKeyboard: options.japaneseKeyboard = true; break;
            case Option::ResizeRemote: options.resizeRemote = true; break;
            case Option::NoStatus:
            case Option::DirectX:
            case Option::NoBorder:
            case Option::NoToolbar:
            case Option::None: break;  // accepted; nothing to change
        }
    }
    return options;
}

std::optional<ServerAddress> ParseServerAddress(std::u16string_view text) {
    // The leading :: is needed: inside this namespace the plain name means viewer::ServerAddress,
    // whose host is UTF-8 rather than UTF-16.
    const std::optional<::ServerAddress> address = ReadServerAddress(text);
    if (!address) return std::nullopt;
    return ServerAddress{Utf16ToUtf8(address->host), address->port};
}

std::optional<std::array<std::uint8_t, kRepeaterIdSize>> RepeaterIdBlock(std::u16string_view id) {
    // Since 3 + size must stay below 250, the longest ID has 246 digits and at least one zero byte
    // always ends the block.
    if (id.empty() || id.size() + 3 >= kRepeaterIdSize) return std::nullopt;
    // Zeroed at the start, which makes the padding: the ID "12" gives "ID:12" and then 245 zero
    // bytes.
    std::array<std::uint8_t, kRepeaterIdSize> block{};
    block[0] = 'I';
    block[1] = 'D';
    block[2] = ':';
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (id[i] < u'0' || id[i] > u'9') return std::nullopt;
        block[3 + i] = static_cast<std::uint8_t>(id[i]);
    }
    return block;
}

}  // namespace viewer
