// ".vnc" connection files: the sectioned form ("[connection]" with host,
// port and the obfuscated password, "[options]" with the viewer's settings)
// and the flat "Key=Value" form. One file is one session.

#include <optional>

#include "import/ImportParsers.h"
#include "import/ImportText.h"
#include "import/KeyValueLines.h"
#include "import/SessionAddress.h"
#include "import/SessionMapping.h"
#include "import/VncPassword.h"

namespace {

// The lines found for each setting, before any of them is interpreted. An empty optional means
// that the file lacks the key, which is not the same as a key with an empty value. Whole lines are
// kept rather than values, so that messages can name the line number.
struct VncValues {
    std::optional<KeyValueLine> host, port, password, user, name, viewOnly, disableClipboard, encoding;
    std::optional<KeyValueLine> proxyHost, proxyPort;
    std::vector<KeyValueLine> clipboardDirections;  // AcceptClipboard, SendClipboard ...
    std::vector<std::u16string> unused;
};

bool Is(const std::u16string& key, std::initializer_list<std::u16string_view> names) {
    for (std::u16string_view name : names) {
        if (key == name) return true;
    }
    return false;
}

// Sorts the lines by key alone: lines without a section, in [connection] and in [options] are
// treated alike, which lets one function read both the sectioned and the flat form. When a setting
// appears twice, even under two of its names such as "host" and "servername", the later line wins.
VncValues Collect(const std::vector<KeyValueLine>& lines) {
    VncValues values;
    for (const KeyValueLine& line : lines) {
        const std::u16string& key = line.key;
        if (line.section != u"" && line.section != u"connection" && line.section != u"options") {
            // A key from any other section is listed with its section in front, so that a "host"
            // there is neither taken for the server nor confused with the real one in the note.
            values.unused.push_back(u"[" + line.section + u"] " + key);
        } else if (Is(key, {u"host", u"servername", u"server"})) {
            values.host = line;
        } else if (key == u"port") {
            values.port = line;
        } else if (key == u"password") {
            values.password = line;
        } else if (Is(key, {u"username", u"user"})) {
            values.user = line;
        } else if (Is(key, {u"friendlyname", u"name"})) {
            values.name = line;
        } else if (key == u"viewonly") {
            values.viewOnly = line;
        } else if (key == u"disableclipboard") {
            values.disableClipboard = line;
        } else if (Is(key, {u"preferred_encoding", u"preferredencoding"})) {
            values.encoding = line;
        } else if (key == u"proxyhost") {
            values.proxyHost = line;
        } else if (key == u"proxyport") {
            values.proxyPort = line;
        } else if (Is(key, {u"acceptclipboard", u"sendclipboard", u"acceptcuttext", u"sendcuttext"})) {
            // These are gathered rather than mapped one by one, because the program has a single
            // clipboard switch and they can only be judged together.
            values.clipboardDirections.push_back(line);
        } else {
            values.unused.push_back(key);
        }
    }
    return values;
}

// A yes/no setting: true or false, or a note when the value is neither.
void MapFlag(const std::optional<KeyValueLine>& line, std::u16string_view what, bool& flag, ImportedSession& session) {
    if (!line) return;
    // On an unreadable value the flag keeps what it held before.
    if (!IsBooleanValue(line->value)) {
        session.skipped.push_back(std::u16string(what) + u": \"" + line->value + u"\" is neither on nor off");
        return;
    }
    flag = IsTrueValue(line->value);
    session.understood.push_back(std::u16string(what));
}

// Fills in either the repeater and ID or the host. values.host must be set, as it is dereferenced
// without a test. The caller learns that the host is unusable only from a new entry in `skipped`;
// lesser troubles go to session.skipped and do not cost the session.
void MapAddress(const VncValues& values, ImportedSession& session, std::vector<SkippedEntry>& skipped) {
    std::u16string hostText = values.host->value;
    SessionSettings& settings = session.settings;
    // A repeater connection: the host is "ID:<number>", the repeater is the proxy.
    if (AsciiLower(hostText).starts_with(u"id:") && values.proxyHost) {
        // The three characters of "ID:" are cut off, so "ID:1234" leaves "1234".
        settings.idNumber = hostText.substr(3);
        settings.useRepeater = true;
        std::u16string repeater = values.proxyHost->value;
        if (values.proxyPort) {
            // The proxy port is joined on only when it is a valid port, and only counts when the
            // proxy's text names a host alone.
            if (const std::optional<int> port = ParsePort(values.proxyPort->value)) repeater = WithSeparatePort(repeater, *port);
        }
        std::u16string problem;
        if (const std::optional<std::u16string> address = AddressFromText(repeater, &problem)) {
            settings.repeater = *address;
            session.understood.push_back(u"repeater");
        } else {
            session.skipped.push_back(u"repeater: " + problem);
        }
        session.understood.push_back(u"ID number");
        // settings.host stays as the defaults left it, and a "port" line plays no part in a
        // repeater connection.
        return;
    }
    if (values.port) {
        // The port has to be joined on before the address is checked, so that host and port are
        // read as one text. Host "pc" with port "5901" gives "pc:5901", while "pc:5902" keeps its
        // own port.
        if (const std::optional<int> port = ParsePort(values.port->value)) {
            hostText = WithSeparatePort(hostText, *port);
        } else {
            // A port that cannot be read costs only a note; the host text goes on without it.
            session.skipped.push_back(u"port: \"" + values.port->value + u"\" is no port number");
        }
    }
    std::u16string problem;
    if (const std::optional<std::u16string> address = AddressFromText(hostText, &problem)) {
        settings.host = *address;
        session.understood.push_back(u"host");
    } else {
        // This entry is what makes ParseVncFile give up the session. It quotes the host as the
        // file has it, not the text with the port joined on.
        skipped.push_back({values.host->line, u"host \"" + values.host->value + u"\": " + problem});
    }
}

}  // namespace

ImportResult ParseVncFile(std::u16string_view text) {
    ImportResult result;
    result.format = ImportFormat::VncFile;
    const VncValues values = Collect(ReadKeyValueLines(text, result.skipped));
    // MapAddress relies on this check for its host.
    if (!values.host || TrimBlanks(values.host->value).empty()) {
        result.skipped.push_back({0, u"the file names no host"});
        return result;
    }
    ImportedSession session;
    session.line = values.host->line;
    // The address is not known yet, so the defaults are made for an empty one; host and name are
    // filled in further down.
    session.settings = ImportDefaults(u"");
    // ReadKeyValueLines is handed the same list and may have put entries in it, so a failed
    // address shows as growth of the list, not as a list that is not empty.
    const std::size_t problemsBefore = result.skipped.size();
    MapAddress(values, session, result.skipped);
    if (result.skipped.size() != problemsBefore) return result;  // an address that cannot be used is no session
    SessionSettings& settings = session.settings;
    // This must follow MapAddress, since it reads useRepeater and host. A name that is not blank
    // comes first; a repeater session otherwise takes the host text of the file, such as
    // "ID:1234", and any other session its stored address.
    settings.name = values.name && !TrimBlanks(values.name->value).empty() ? values.name->value
                    : settings.useRepeater ? values.host->value
                                           : settings.host;
    if (values.name) session.understood.push_back(u"name");
    if (values.user && !values.user->value.empty()) {
        settings.user = values.user->value;
        session.understood.push_back(u"user name");
    }
    if (values.password && !values.password->value.empty()) {
        // A value that cannot be decoded loses the password but not the session.
        if (const std::optional<std::u16string> password = RevealVncPassword(values.password->value)) {
            settings.password = *password;
            session.understood.push_back(u"password");
        } else {
            session.skipped.push_back(u"password: not the hex form a VNC password is kept in");
        }
    }
    MapFlag(values.viewOnly, u"view only", settings.viewOnly, session);
    MapFlag(values.disableClipboard, u"clipboard off", settings.disableClipboard, session);
    // A disableclipboard line speaks for the whole clipboard, so its presence alone, whatever its
    // value, keeps the separate directions from being looked at.
    if (!values.clipboardDirections.empty() && !values.disableClipboard) {
        int off = 0;
        for (const KeyValueLine& line : values.clipboardDirections) off += IsTrueValue(line.value) ? 0 : 1;
        // The clipboard is turned off only when every direction given is off. With
        // AcceptClipboard=0 and SendClipboard=0, off is 2 of 2 and the switch is set; with 1 and 0
        // it is 1 of 2, which gives the note; with both on nothing changes. A value that does not
        // read as true counts as off.
        if (off == static_cast<int>(values.clipboardDirections.size())) {
            settings.disableClipboard = true;
            session.understood.push_back(u"clipboard off");
        } else if (off > 0) {
            session.skipped.push_back(u"clipboard in one direction only: the program turns it on or off as a whole");
        }
    }
    if (values.encoding) {
        // The whole value is looked up as one encoding, by name or number: "16" gives "Zrle".
        if (const std::optional<std::u16string> encoder = EditorEncoderName(values.encoding->value)) {
            settings.encoder = *encoder;
            session.understood.push_back(u"encoding");
        } else {
            session.skipped.push_back(u"encoding \"" + values.encoding->value + u"\": our viewer does not offer it");
        }
    }
    if (!values.unused.empty()) session.skipped.push_back(u"not used by the program: " + JoinNotes(values.unused));
    result.sessions.push_back(std::move(session));
    return result;
}
