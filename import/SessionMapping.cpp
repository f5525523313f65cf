/*
 * Maps encoding names and numbers to the encoder names of the session editor, and joins several
 * notes into one.
 */
#include "import/SessionMapping.h"

#include "import/ImportText.h"

std::optional<std::u16string> EditorEncoderName(std::u16string_view encoding) {
    const std::u16string lower = AsciiLower(TrimBlanks(encoding));
    const struct {
        std::u16string_view name;
        std::u16string_view number;
        std::u16string_view editorName;
    } known[] = {
        {u"auto", u"", u"Auto"},         {u"hextile", u"5", u"Hextile"}, {u"zlib", u"6", u"Zlib"},
        {u"tight", u"7", u"Tight"},      {u"zrle", u"16", u"Zrle"},      {u"zywrle", u"17", u"Zywrle"},
    };
    for (const auto& entry : known) {
        // "auto" has no number, and the test for an empty one keeps an empty encoding from
        // matching it. " 16 " is trimmed and gives "Zrle".
        if (lower == entry.name || (!entry.number.empty() && lower == entry.number)) {
            return std::u16string(entry.editorName);
        }
    }
    return std::nullopt;
}

std::u16string JoinNotes(const std::vector<std::u16string>& items) {
    std::u16string joined;
    for (const std::u16string& item : items) {
        // The separator goes in before each item but the first.
        if (!joined.empty()) joined += u", ";
        joined += item;
    }
    return joined;
}
