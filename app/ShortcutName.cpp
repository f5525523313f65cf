/*
 * Builds a file name from a session name in steps whose order matters. Trimming follows the cut to
 * length, because the cut can expose a trailing dot or blank. The device check follows the
 * trimming, because "CON." only then becomes "CON". The extension is appended last, exactly as
 * given.
 */
#include "app/ShortcutName.h"

#include <array>

namespace {

constexpr std::size_t kLongestStem = 120;

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c; }

// Windows' device names, which no file may be called, whatever its extension.
bool IsDeviceName(std::u16string_view stem) {
    // Only the part before the first dot counts, so "con.txt" is tested as "CON"; without a dot,
    // find gives npos and the whole stem is taken.
    const std::u16string_view base = stem.substr(0, stem.find(u'.'));
    std::u16string upper;
    for (char16_t c : base) upper.push_back(Upper(c));
    while (!upper.empty() && upper.back() == u' ') upper.pop_back();
    static constexpr std::array<std::u16string_view, 4> plain{u"CON", u"PRN", u"AUX", u"NUL"};
    for (std::u16string_view device : plain) {
        if (upper == device) return true;
    }
    // COM1 to COM9 and LPT1 to LPT9 match; "COM10" has five characters and does not.
    return upper.size() == 4 && (upper.starts_with(u"COM") || upper.starts_with(u"LPT")) && upper[3] >= u'1' &&
           upper[3] <= u'9';
}

}  // namespace

std::u16string SafeFileName(std::u16string_view sessionName, std::u16string_view extension) {
    std::u16string stem;
    for (char16_t c : sessionName) {
        const bool forbidden = c < 0x20 || c == 0x7F || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos;
        stem.push_back(forbidden ? u'_' : c);
    }
    if (stem.size() > kLongestStem) {
        // The limit counts UTF-16 units, so a character outside the basic plane uses two of the
        // 120.
        stem.resize(kLongestStem);
        // Not half of a surrogate pair.
        if (stem.back() >= 0xD800 && stem.back() <= 0xDBFF) stem.pop_back();
    }
    // Windows drops trailing dots and blanks from a file name.
    while (!stem.empty() && (stem.back() == u'.' || stem.back() == u' ')) stem.pop_back();
    if (stem.empty()) stem = u"Session";
    if (IsDeviceName(stem)) stem.insert(stem.begin(), u'_');
    return stem.append(extension);
}

std::u16string ShortcutFileName(std::u16string_view sessionName) { return SafeFileName(sessionName, u".lnk"); }
