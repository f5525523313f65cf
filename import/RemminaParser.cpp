// ".remmina" connection files of the VNC protocol. Their passwords are
// encrypted with a secret of the user's own Remmina installation and cannot
// be read here: such sessions come without their password, and the row
// says so.

#include <optional>

#include "import/ImportParsers.h"
#include "import/ImportText.h"
#include "import/KeyValueLines.h"
#include "import/SessionAddress.h"
#include "import/SessionMapping.h"

namespace {

// Keys Remmina writes for every connection that say nothing about how to
// reach or show it.
bool IsBookkeeping(std::u16string_view key) {
    // These keys are left out of the "not used by the program" note, so a usual file does not fill
    // that note with window sizes and tunnel switches that are off. A key missing from this list,
    // and not handled by the parser, is named there as soon as it has a value.
    for (std::u16string_view known : {u"protocol", u"group", u"window_width", u"window_height", u"window_maximize",
                                      u"viewmode", u"scale", u"keymap", u"last_success", u"precommand",
                                      u"postcommand", u"ssh_tunnel_enabled", u"notes_text", u"labels"}) {
        if (key == known) return true;
    }
    return false;
}

}  // namespace

ImportResult ParseRemminaFile(std::u16string_view text) {
    ImportResult result;
    result.format = ImportFormat::Remmina;
    std::vector<KeyValueLine> lines = ReadKeyValueLines(text, result.skipped);
    // A first pass picks out what decides whether there is a session at all, so that every refusal
    // comes before any setting is mapped. A repeated protocol or server line replaces the earlier
    // one. A tunnel once seen switched on stays on, even when a later line switches it off.
    std::optional<KeyValueLine> protocol, server, sshTunnel;
    for (const KeyValueLine& line : lines) {
        if (line.section != u"remmina") continue;
        if (line.key == u"protocol") protocol = line;
        if (line.key == u"server") server = line;
        // Older files say "ssh_enabled".
        if ((line.key == u"ssh_tunnel_enabled" || line.key == u"ssh_enabled") && IsTrueValue(line.value)) sshTunnel = line;
    }
    if (!protocol) {
        result.skipped.push_back({0, u"no [remmina] section with a protocol"});
        return result;
    }
    // Only the comparison is done in lower case, so "VNC" and "vnc" both pass; the message below
    // shows the protocol as the file spells it.
    const std::u16string kind = AsciiLower(protocol->value);
    if (kind != u"vnc" && kind != u"vnci") {
        result.skipped.push_back({protocol->line, u"protocol " + protocol->value + u": not a VNC session"});
        return result;
    }
    if (sshTunnel) {
        // Taken in as it stands, the session would reach the server directly
        // and unencrypted, past the tunnel its owner put in front of it.
        result.skipped.push_back({sshTunnel->line, u"reached through an SSH tunnel, which the program does not make: "
                                                   u"as a direct session it would connect unencrypted"});
        return result;
    }
    // A missing server key and one holding only blanks get the same message. Past this check,
    // server can be dereferenced.
    if (!server || TrimBlanks(server->value).empty()) {
        result.skipped.push_back({0, u"the file names no server"});
        return result;
    }
    std::u16string problem;
    const std::optional<std::u16string> address = AddressFromText(server->value, &problem);
    if (!address) {
        // The message quotes the text of the file, followed by the reason AddressFromText gave.
        result.skipped.push_back({server->line, u"server \"" + server->value + u"\": " + problem});
        return result;
    }

    ImportedSession session;
    session.line = server->line;
    // The defaults come first, and the second pass overwrites only what the file states in a
    // usable form. A setting without a usable line therefore keeps its default.
    session.settings = ImportDefaults(*address);
    session.settings.host = *address;
    // Each session carries two lists of its own: understood names the settings taken over, skipped
    // says what was left behind. result.skipped is for entries that gave no session, so nothing
    // below this point writes to it.
    session.understood.push_back(u"host");
    SessionSettings& settings = session.settings;
    std::vector<std::u16string> unused;
    for (const KeyValueLine& line : lines) {
        // Server and protocol were dealt with by the first pass. Lines of other sections are
        // passed over without a note.
        if (line.section != u"remmina" || line.key == u"server" || line.key == u"protocol") continue;
        const std::u16string& key = line.key;
        const std::u16string& value = line.value;
        if (key == u"name") {
            // A blank name does not replace the one the defaults left in place.
            if (!TrimBlanks(value).empty()) {
                settings.name = value;
                session.understood.push_back(u"name");
            }
        } else if (key == u"username") {
            if (!value.empty()) {
                settings.user = value;
                session.understood.push_back(u"user name");
            }
        } else if (key == u"password") {
            if (!value.empty()) {
                // The note appears only when a password was saved; settings.password is not
                // touched here.
                session.skipped.push_back(u"password: encrypted by the Remmina installation that saved it; enter it in the session editor");
            }
        } else if (key == u"viewonly" || key == u"disableclipboard") {
            // The two switches share one branch, since they differ only in the field they set and
            // the words of their note. A value that is neither on nor off leaves the field at its
            // default and is quoted in a note.
            const bool isViewOnly = key == u"viewonly";
            if (IsBooleanValue(value)) {
                (isViewOnly ? settings.viewOnly : settings.disableClipboard) = IsTrueValue(value);
                session.understood.push_back(isViewOnly ? u"view only" : u"clipboard off");
            } else {
                session.skipped.push_back(key + u": \"" + value + u"\" is neither on nor off");
            }
        } else if (key == u"showcursor") {
            // Remmina's "show remote cursor": the viewer draws the server's
            // cursor; otherwise it tracks the local one.
            if (IsBooleanValue(value)) {
                // An on value gives 2 and an off value gives 1; any other value leaves the default
                // cursor type.
                settings.cursorType = IsTrueValue(value) ? 2 : 1;
                session.understood.push_back(u"cursor");
            }
        } else if (key == u"quality") {
            if (!value.empty()) session.skipped.push_back(u"quality " + value + u": our viewer chooses its quality itself");
        } else if (key == u"colordepth") {
            if (!value.empty()) session.skipped.push_back(u"colour depth " + value + u": the program has no such setting");
        } else if (key == u"encodings") {
            // The value can be a list divided by spaces, of which the first entry counts: "tight
            // zrle hextile" is cut to "tight" and becomes "Tight". Without a space, find gives
            // npos and substr takes the whole value. An empty value matches no encoder and gets no
            // note either.
            if (const std::optional<std::u16string> encoder = EditorEncoderName(value.substr(0, value.find(u' ')))) {
                settings.encoder = *encoder;
                session.understood.push_back(u"encoding");
            } else if (!value.empty()) {
                session.skipped.push_back(u"encodings \"" + value + u"\": our viewer does not offer the first");
            }
        } else if (!value.empty() && !IsBookkeeping(key)) {
            // Only the key is kept, not its value, and all such keys end up in a single note after
            // the loop.
            unused.push_back(key);
        }
    }
    if (!unused.empty()) session.skipped.push_back(u"not used by the program: " + JoinNotes(unused));
    // settings refers into session, so nothing may be written through it once session has been
    // moved.
    result.sessions.push_back(std::move(session));
    return result;
}
