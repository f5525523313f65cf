/*
 * Cuts a connection file into key=value entries, each carrying the section it stood in and its
 * line number, so a parser can work from the list without tracking headers. Repeated keys are kept
 * in file order; choosing between them is left to the caller.
 */
#include "import/KeyValueLines.h"

#include "common/Utf.h"
#include "import/ImportText.h"

std::vector<KeyValueLine> ReadKeyValueLines(std::u16string_view text, std::vector<SkippedEntry>& skipped) {
    std::vector<KeyValueLine> lines;
    std::u16string section;
    int number = 0;
    for (std::u16string_view raw : SplitLines(text)) {
        ++number;
        const std::u16string_view line = TrimBlanks(raw);
        if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
        if (line.front() == u'[') {
            // The first closing bracket ends the name; anything after it on the line is ignored.
            const std::size_t close = line.find(u']');
            if (close == std::u16string_view::npos) {
                skipped.push_back({number, u"a section header without its closing bracket"});
                section.assign(1, u'?');  // what follows belongs to no known section
                continue;
            }
            section = AsciiLower(TrimBlanks(line.substr(1, close - 1)));
            continue;
        }
        // The first "=" splits the line, so "key=a=b" gives the value "a=b".
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos || TrimBlanks(line.substr(0, equals)).empty()) {
            skipped.push_back({number, u"not a key=value line"});
            continue;
        }
        std::u16string_view value = TrimBlanks(line.substr(equals + 1));
        // One pair of quotes comes off after trimming, so blanks inside the quotes survive. The
        // size test keeps a single quote character from counting as both ends.
        if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') value = value.substr(1, value.size() - 2);
        lines.push_back({section, AsciiLower(TrimBlanks(line.substr(0, equals))), std::u16string(value), number});
    }
    return lines;
}

bool IsTrueValue(std::u16string_view value) {
    const std::u16string lower = AsciiLower(TrimBlanks(value));
    return lower == u"1" || lower == u"true" || lower == u"yes" || lower == u"on";
}

bool IsBooleanValue(std::u16string_view value) {
    const std::u16string lower = AsciiLower(TrimBlanks(value));
    return IsTrueValue(lower) || lower == u"0" || lower == u"false" || lower == u"no" || lower == u"off";
}
