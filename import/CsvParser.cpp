// The semicolon-separated table that session managers export and import:
// a header row naming the columns (Name, Hostname, Port, Protocol,
// Username, Password, Description and others), one connection a row.
// Fields may be quoted ("a;b", "say ""hi"""), also across line breaks.
// Only VNC rows give sessions; the others are listed with why.

#include <optional>
#include <string>

#include "common/Utf.h"
#include "import/ImportParsers.h"
#include "import/ImportText.h"
#include "import/SessionAddress.h"
#include "import/SessionMapping.h"

namespace {

// A session table has a handful of columns, and a row per session. A file
// of nothing but separators would otherwise become millions of empty fields
// (a 60 MB one held 2 GB): fields past these bounds are not kept.
constexpr std::size_t kMostFieldsInARow = 64;
// Counts the fields kept, the header's included. At 64 a row the bound is reached after 15,625
// full rows.
constexpr std::size_t kMostFieldsInAll = 1'000'000;

// The line is the one the row starts on; a quoted field may carry the row over several more.
struct CsvRow {
    std::vector<std::u16string> fields;
    int line = 0;
    bool unclosedQuote = false;
    bool tooManyFields = false;  // fields past kMostFieldsInARow were dropped

    // A row of 70 fields keeps the first 64 and sets the flag, by which MapRow turns the row down.
    void EndField(std::u16string& field) {
        if (fields.size() < kMostFieldsInARow) {
            fields.push_back(std::move(field));
        } else {
            tooManyFields = true;
        }
        // Needed in both cases: a moved-from string has no guaranteed content, and a dropped field
        // was never moved.
        field.clear();
    }
};

// Reads one row from `position`, which it moves past the row's line end.
CsvRow ReadRow(std::u16string_view text, std::size_t& position, int& line) {
    // The caller keeps position and line between calls. The result has at least one field, even at
    // the end of the text, so callers may use front().
    CsvRow row;
    row.line = line;
    std::u16string field;
    bool quoted = false;
    // A quote opens a quoted field only as its first character. In 5"x the quote is plain text,
    // and "a"b gives ab, because the field still counts as started after its closing quote.
    bool fieldStarted = false;
    while (position < text.size()) {
        const char16_t c = text[position++];
        if (quoted) {
            if (c == u'"') {
                // Two quotes inside a quoted field stand for one, so "a""b" gives a"b. A single
                // one closes the quoting.
                if (position < text.size() && text[position] == u'"') {
                    field += u'"';
                    ++position;
                } else {
                    quoted = false;
                }
            } else {
                // Counting only the line feed makes a CR LF pair inside quotes one line. The break
                // itself stays in the field.
                if (c == u'\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u';') {
            row.EndField(field);
            fieldStarted = false;
        } else if (c == u'\r' || c == u'\n') {
            // Takes CR LF as one line end; a lone CR or LF ends the row too.
            if (c == u'\r' && position < text.size() && text[position] == u'\n') ++position;
            ++line;
            row.EndField(field);
            return row;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // Reached when the text ends without a line end. If quoting is still on, the field has
    // swallowed everything since its opening quote.
    row.unclosedQuote = quoted;
    row.EndField(field);
    ++line;
    return row;
}

bool IsEmptyRow(const CsvRow& row) {
    // A blank line reads as one field of blanks. A line of separators such as ;; has three fields,
    // so it is not empty and gets a reason in MapRow.
    return row.fields.size() == 1 && TrimBlanks(row.fields.front()).empty();
}

struct Columns {
    // Each holds a field index, or nothing when the header lacks that column.
    std::optional<std::size_t> name, hostname, port, protocol, username, password, description;
    std::vector<std::u16string> unused;
};

Columns FindColumns(const CsvRow& header) {
    Columns columns;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::u16string title = AsciiLower(TrimBlanks(header.fields[i]));
        std::optional<std::size_t>* slot = title == u"name"                             ? &columns.name
                                           : (title == u"hostname" || title == u"host") ? &columns.hostname
                                           : title == u"port"                           ? &columns.port
                                           : title == u"protocol"                       ? &columns.protocol
                                           : (title == u"username" || title == u"user") ? &columns.username
                                           : title == u"password"                       ? &columns.password
                                           : title == u"description"                    ? &columns.description
                                                                                        : nullptr;
        // The first matching title wins. With "Host;Hostname" the host is column 0 and the second
        // title is listed as unused; blank titles are passed over.
        if (slot && !*slot) {
            *slot = i;
        } else if (!title.empty()) {
            columns.unused.push_back(std::u16string(TrimBlanks(header.fields[i])));
        }
    }
    return columns;
}

std::u16string_view Field(const CsvRow& row, const std::optional<std::size_t>& column) {
    // A column the header lacks and a row that ends early both read as an empty field. The result
    // is a view, so the row must outlive it.
    if (!column || *column >= row.fields.size()) return {};
    return CellFromSpreadsheetText(TrimBlanks(row.fields[*column]));
}

// Adds either one session or one skipped entry with the first reason found. The caller must have
// made sure that columns.hostname holds a value, as it is dereferenced unchecked.
void MapRow(const CsvRow& row, const Columns& columns, ImportResult& result) {
    if (row.unclosedQuote) {
        result.skipped.push_back({row.line, u"a quoted field is not closed before the end of the file"});
        return;
    }
    if (row.tooManyFields) {
        result.skipped.push_back({row.line, u"the row has more than " + AsciiToUtf16(std::to_string(kMostFieldsInARow)) + u" fields"});
        return;
    }
    // Field would give an empty text here, so this check tells a row that is too short from one
    // with an empty host.
    if (*columns.hostname >= row.fields.size()) {
        result.skipped.push_back({row.line, u"the row ends before its Hostname field"});
        return;
    }
    const std::u16string_view protocol = Field(row, columns.protocol);
    // Without a Protocol column each row is taken as VNC. With one, an empty cell is turned down
    // as well, and VNC matches in any letter case.
    if (columns.protocol && AsciiLower(protocol) != u"vnc") {
        result.skipped.push_back(
            {row.line, protocol.empty() ? u"no protocol given" : u"protocol " + std::u16string(protocol) + u": not a VNC session"});
        return;
    }
    const std::u16string_view hostname = Field(row, columns.hostname);
    if (hostname.empty()) {
        result.skipped.push_back({row.line, u"no host name"});
        return;
    }
    std::u16string addressText(hostname);
    const std::u16string_view portText = Field(row, columns.port);
    // With no port given, the host text goes to AddressFromText just as it stands.
    if (!portText.empty()) {
        const std::optional<int> port = ParsePort(portText);
        if (!port) {
            result.skipped.push_back({row.line, u"port \"" + std::u16string(portText) + u"\" is no port number"});
            return;
        }
        addressText = WithSeparatePort(hostname, *port);
    }
    std::u16string problem;
    const std::optional<std::u16string> address = AddressFromText(addressText, &problem);
    if (!address) {
        result.skipped.push_back({row.line, u"host \"" + std::u16string(hostname) + u"\": " + problem});
        return;
    }
    ImportedSession session;
    session.line = row.line;
    const std::u16string_view name = Field(row, columns.name);
    // A session without a name is called by its address, and "name" is then not listed as
    // understood.
    session.settings = ImportDefaults(name.empty() ? *address : std::u16string(name));
    session.settings.host = *address;
    if (!name.empty()) session.understood.push_back(u"name");
    session.understood.push_back(u"host");
    if (!portText.empty()) session.understood.push_back(u"port");
    if (const std::u16string_view user = Field(row, columns.username); !user.empty()) {
        session.settings.user = std::u16string(user);
        session.understood.push_back(u"user name");
    }
    // Reads the cell directly because Field would trim it, so the bounds check is repeated here. A
    // cell of blanks alone counts as a password.
    if (columns.password && *columns.password < row.fields.size() && !row.fields[*columns.password].empty()) {
        // As written, blanks included.
        session.settings.password = std::u16string(CellFromSpreadsheetText(row.fields[*columns.password]));
        session.understood.push_back(u"password");
    }
    if (!Field(row, columns.description).empty()) {
        session.skipped.push_back(u"description: the program keeps no description");
    }
    result.sessions.push_back(std::move(session));
}

}  // namespace

ImportResult ParseSessionCsv(std::u16string_view text) {
    ImportResult result;
    result.format = ImportFormat::Csv;
    std::size_t position = 0;
    int line = 1;
    CsvRow header;
    // Blank lines before the header are passed over. An empty text still gives one row with an
    // empty field, which ends below as a missing Hostname column.
    do {
        header = ReadRow(text, position, line);
    } while (IsEmptyRow(header) && position < text.size());
    const Columns columns = FindColumns(header);
    if (!columns.hostname) {
        result.skipped.push_back({header.line, u"the header row names no Hostname column"});
        return result;
    }
    if (!columns.unused.empty()) {
        result.skipped.push_back({header.line, u"columns not used by the program: " + JoinNotes(columns.unused)});
    }
    std::size_t fieldsRead = header.fields.size();
    while (position < text.size()) {
        const CsvRow row = ReadRow(text, position, line);
        fieldsRead += row.fields.size();
        // Tested before the row is mapped: exactly 1,000,000 fields pass, the row that goes over
        // is not imported, and the sessions found so far stay in the result.
        if (fieldsRead > kMostFieldsInAll) {
            result.skipped.push_back({row.line, u"the table has more than 1 000 000 fields: this row and the rest are not read"});
            break;
        }
        // Blank lines give no entry, but each has already added one field to the count.
        if (IsEmptyRow(row)) continue;
        MapRow(row, columns, result);
    }
    return result;
}
