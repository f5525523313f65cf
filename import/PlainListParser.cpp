// A plain list of servers: one "host[:port]" or "name<TAB>host[:port]" a
// line. Blank lines and lines starting with "#" are passed over.

#include "import/ImportParsers.h"
#include "import/ImportText.h"
#include "import/SessionAddress.h"

// Each line that is neither blank nor a comment gives either one session or one skipped entry with
// its reason, so a bad line does not stop the rest.
ImportResult ParsePlainList(std::u16string_view text) {
    ImportResult result;
    result.format = ImportFormat::PlainList;
    int number = 0;
    for (std::u16string_view raw : SplitLines(text)) {
        // Counted before any line is passed over, so the number matches the line in the file.
        ++number;
        const std::u16string_view line = TrimBlanks(raw);
        if (line.empty() || line.front() == u'#') continue;
        std::u16string_view name;
        std::u16string_view addressText = line;
        // The line is already trimmed of tabs, so one found here has text on both sides; a line
        // that merely starts with a tab is read as an address alone.
        if (const std::size_t tab = line.find(u'\t'); tab != std::u16string_view::npos) {
            name = TrimBlanks(line.substr(0, tab));
            addressText = TrimBlanks(line.substr(tab + 1));
            if (addressText.find(u'\t') != std::u16string_view::npos) {
                result.skipped.push_back({number, u"more than a name and an address"});
                continue;
            }
        }
        std::u16string problem;
        const std::optional<std::u16string> address = AddressFromText(addressText, &problem);
        if (!address) {
            std::u16string reason(1, u'"');  // appended to: GCC 12 warns falsely on literal + string
            reason.append(addressText).append(u"\": ").append(problem);
            result.skipped.push_back({number, std::move(reason)});
            continue;
        }
        ImportedSession session;
        session.line = number;
        // Without a name the session is called by its address in the form AddressFromText
        // returned, not as typed.
        session.settings = ImportDefaults(name.empty() ? *address : std::u16string(name));
        session.settings.host = *address;
        if (!name.empty()) session.understood.push_back(u"name");
        session.understood.push_back(u"host");
        result.sessions.push_back(std::move(session));
    }
    return result;
}
