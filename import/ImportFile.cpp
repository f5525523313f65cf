/*
 * Takes the raw bytes of an import file to a list of sessions. The bytes are decoded once, and the
 * same text serves both to pick the format and to feed the one parser chosen. The check for
 * option-like values runs after the parser, so it covers the sessions of all four formats alike.
 */
#include "import/ImportParsers.h"

#include <algorithm>

#include "common/ServerAddress.h"
#include "import/ImportText.h"

namespace {

// A session whose user or repeater ID a viewer would read as one of its
// options is no session: it is skipped with the reason. (Its host and
// repeater were read as addresses, which refuse the same.)
void SkipOptionLikeValues(ImportResult& result) {
    // The predicate also writes: it appends to the skipped list while the sessions are filtered,
    // which works because the two are separate vectors. These reasons land behind the parser's
    // own, so the list is not in line order.
    std::erase_if(result.sessions, [&result](const ImportedSession& session) {
        const SessionSettings& s = session.settings;
        // The user is tested first, so a session with both values bad gets one reason, naming the
        // user. The ID counts only when the session goes through a repeater.
        const std::u16string_view field = ReadAsViewerOption(TrimBlanks(s.user))                         ? u"user"
                                          : s.useRepeater && ReadAsViewerOption(TrimBlanks(s.idNumber)) ? u"ID"
                                                                                                        : u"";
        if (field.empty()) return false;
        const std::u16string& value = field == u"user" ? s.user : s.idNumber;
        std::u16string reason(field);
        reason.append(u" \"").append(value).append(u"\": starts with \"-\", which a viewer would take for an option");
        result.skipped.push_back({session.line, std::move(reason)});
        return true;
    });
}

bool EndsWith(std::u16string_view fileName, std::u16string_view extension) {
    // The size test keeps the subtraction from wrapping on a short name. The extension must be
    // passed in lower case, since only the file name is folded.
    return fileName.size() >= extension.size() && AsciiLower(fileName.substr(fileName.size() - extension.size())) == extension;
}

}  // namespace

ImportFormat DetectImportFormat(std::u16string_view fileName, std::u16string_view text) {
    if (EndsWith(fileName, u".vnc")) return ImportFormat::VncFile;
    if (EndsWith(fileName, u".remmina")) return ImportFormat::Remmina;
    if (EndsWith(fileName, u".csv")) return ImportFormat::Csv;
    // Another name: the first lines that say anything decide.
    int looked = 0;
    for (std::u16string_view raw : SplitLines(text)) {
        const std::u16string lower = AsciiLower(TrimBlanks(raw));
        // Blank and comment lines do not use up the five lines looked at below.
        if (lower.empty() || lower.front() == u'#' || lower.front() == u';') continue;
        if (lower.starts_with(u"[remmina]")) return ImportFormat::Remmina;
        if (lower.starts_with(u"[connection]")) return ImportFormat::VncFile;
        // A semicolon and one of the two words are enough.
        if (lower.find(u';') != std::u16string::npos &&
            (lower.find(u"hostname") != std::u16string::npos || lower.find(u"protocol") != std::u16string::npos)) {
            return ImportFormat::Csv;
        }
        if (lower.starts_with(u"host=") || lower.starts_with(u"servername=")) return ImportFormat::VncFile;
        if (++looked == 5) break;
    }
    return ImportFormat::PlainList;
}

ImportResult ParseImportFile(std::u16string_view fileName, std::string_view bytes) {
    const std::u16string text = DecodeImportBytes(bytes);
    ImportResult result;
    switch (DetectImportFormat(fileName, text)) {
        case ImportFormat::VncFile: result = ParseVncFile(text); break;
        case ImportFormat::Remmina: result = ParseRemminaFile(text); break;
        case ImportFormat::Csv: result = ParseSessionCsv(text); break;
        case ImportFormat::PlainList: result = ParsePlainList(text); break;
    }
    SkipOptionLikeValues(result);
    return result;
}
