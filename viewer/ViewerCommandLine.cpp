/*
 * Turns a session's stored settings into the text that starts its viewer, and derives the window
 * class name by which that viewer is found. ViewerStartFor makes the class name once and returns
 * it with the line that names it, so the two cannot differ. Values pass through the quoting
 * helpers, which keep each one a single argument. ValueReadAsOption is a separate check, to be
 * made before a line is used, because quoting does not stop a leading "-" from being read as an
 * option.
 */
#include "viewer/ViewerCommandLine.h"

#include <string>
#include <utility>

#include "common/ServerAddress.h"

namespace {

// '%' has to be escaped as well: otherwise the names "a b" and "a%20b" would both give
// "vnc_a%20b".
bool BreaksCommandLineWord(char16_t c) { return c <= u' ' || c == u'"' || c == u'%'; }

// Takes 0 to 15 only: 9 gives '9', 10 gives 'A'.
char16_t HexDigit(unsigned value) {
    return static_cast<char16_t>(value < 10 ? u'0' + value : u'A' + (value - 10));
}

// Encloses in double quotes whatever the value holds: a quote becomes \",
// and a run of backslashes is doubled when a quote (embedded or closing)
// follows it; elsewhere backslashes are literal and stay single.
void AppendQuoted(std::u16string& out, std::u16string_view value) {
    out += u'"';
    std::size_t backslashes = 0;
    for (const char16_t c : value) {
        if (c == u'\\') {
            // Held back until the next character, or the end, shows whether the run must be
            // doubled.
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            // One backslash before a quote gives 2 * 1 + 1 = 3: two stand for the backslash, the
            // third escapes the quote.
            out.append(2 * backslashes + 1, u'\\');
        } else {
            out.append(backslashes, u'\\');
        }
        backslashes = 0;
        out += c;
    }
    // A value ending in one backslash gets two here; a single one would escape the closing quote
    // and run into the next argument.
    out.append(2 * backslashes, u'\\');
    out += u'"';
}

}  // namespace

std::u16string ViewerClassName(std::u16string_view sessionName) {
    std::u16string name = u"vnc_";
    name.reserve(name.size() + sessionName.size());
    for (const char16_t c : sessionName) {
        if (BreaksCommandLineWord(c)) {
            // Every such code unit is below 0x100.
            name += u'%';
            name += HexDigit(static_cast<unsigned>(c) >> 4);
            name += HexDigit(static_cast<unsigned>(c) & 0xFu);
        } else {
            name += c;
        }
    }
    return name;
}

std::u16string QuoteArgument(std::u16string_view value) {
    if (value.empty()) return u"\"\"";
    if (value.find_first_of(u" \t\"") == std::u16string_view::npos) return std::u16string(value);
    std::u16string quoted;
    AppendQuoted(quoted, value);
    return quoted;
}

std::u16string BuildViewerCommandLine(const SessionSettings& settings, std::u16string_view sessionName) {
    return ViewerStartFor(settings, sessionName).commandLine;
}

ViewerStart ViewerStartFor(const SessionSettings& s, std::u16string_view sessionName, const ViewerHandOver& handOver) {
    const std::u16string className = ViewerClassName(sessionName);
    // A file path holds no '"', so quotes around it are the whole rule.
    std::u16string line = handOver.program ? u'"' + *handOver.program + u'"' : u"vncviewer.exe";
    const auto option = [&line](std::u16string_view word, std::u16string_view value) {
        line += word;
        line += QuoteArgument(value);
    };
    if (s.useRepeater) {
        option(u" -proxy ", s.repeater);
        // Has no option word of its own: it must directly follow the repeater's address.
        option(u" ", s.idNumber);
    } else {
        option(u" ", s.host);
    }
    if (!handOver.ownViewer) {
        option(u" -password ", s.password);
    } else if (handOver.passwordPipe) {
        line += u" -passwordpipe ";
        // The digits are plain ASCII, so each char widens to the same UTF-16 code unit.
        for (const char c : std::to_string(*handOver.passwordPipe)) line += static_cast<char16_t>(c);
    }
    line += u" -nostatus -directx -noborder -notoolbar -classname ";
    line += className;
    if (s.viewOnly) line += u" -viewOnly";
    // Cursor types other than 1 and 3 add no option.
    if (s.cursorType == 3) line += u" -noremotecursor";
    if (s.cursorType == 1) line += u" -nocursorshape";
    if (!s.encoder.empty()) option(u" -encoding ", s.encoder);
    if (!s.user.empty()) option(u" -user ", s.user);
    if (s.disableClipboard) line += u" -disableclipboard";
    if (!s.notification.empty()) {
        line += u" -InfoMsg ";
        AppendQuoted(line, s.notification);
    }
    if (s.useEncryption) option(u" -dsmplugin ", s.encryptionPlugin);
    if (s.alternativeKeybaord) line += u" -JapKeyboard";
    return ViewerStart{std::move(line), className};
}

// Checks the address fields the chosen mode uses, so a leftover host does not block a repeater
// session. The names returned are literals and stay valid after the settings are gone.
std::optional<std::u16string_view> ValueReadAsOption(const SessionSettings& s) {
    if (!s.useRepeater && ReadAsViewerOption(s.host)) return u"host";
    if (s.useRepeater && ReadAsViewerOption(s.repeater)) return u"repeater";
    if (s.useRepeater && ReadAsViewerOption(s.idNumber)) return u"ID";
    if (ReadAsViewerOption(s.user)) return u"user";
    return std::nullopt;
}
