/*
 * Turns session names into distinct file names by remembering the folded key of each name given
 * out and numbering a later name that folds to the same key.
 */
#include "import/ExportFileName.h"

#include <string_view>
#include <unordered_set>

#include "app/ShortcutName.h"
#include "common/Utf.h"
#include "storage/CaseFold.h"

namespace {

constexpr std::u16string_view kExtension = u".vnc";

}  // namespace

std::vector<std::u16string> VncFileNames(const std::vector<std::u16string>& sessionNames) {
    std::vector<std::u16string> names;
    names.reserve(sessionNames.size());
    std::unordered_set<std::u16string> taken;  // folded: file names match in any letter case
    for (const std::u16string& sessionName : sessionNames) {
        const std::u16string safe = SafeFileName(sessionName, kExtension);
        // The number goes between stem and extension: when "a.vnc" and "a (2).vnc" are taken, a
        // third session "a" becomes "a (3).vnc".
        const std::u16string stem = safe.substr(0, safe.size() - kExtension.size());
        std::u16string name = safe;
        for (int number = 2; taken.count(FoldedKey(name)) != 0; ++number) {
            name = stem + u" (" + AsciiToUtf16(std::to_string(number)) + u")" + std::u16string(kExtension);
        }
        taken.insert(FoldedKey(name));
        names.push_back(std::move(name));
    }
    return names;
}
