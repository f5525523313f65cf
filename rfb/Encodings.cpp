/*
 * Builds the ordered list of encodings that the viewer offers to the server. PreferredEncodings
 * puts the encoding found by ChosenEncoding first, then the rest of the fallback table, then the
 * pseudo-encodings that the preferences call for. IsImplementedEncoding searches the same table,
 * so adding an entry there both offers the encoding and declares it implemented.
 */
#include "rfb/Encodings.h"

#include <algorithm>
#include <string>

namespace rfb {
namespace {

// The order of the encodings after the chosen one: the best compression first.
constexpr std::int32_t kFallbackOrder[] = {encoding::kTight,  encoding::kZrle, encoding::kHextile,
                                           encoding::kZlib,   encoding::kRre,  encoding::kCopyRect,
                                           encoding::kRaw};

// Lowers ASCII letters only, whatever the locale. Given both ends, std::equal also compares
// lengths, so a mere prefix of a name does not match.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::int32_t ChosenEncoding(std::string_view name) {
    struct Named {
        std::string_view name;
        std::int32_t number;
    };
    constexpr Named kNames[] = {{"Hextile", encoding::kHextile}, {"Zlib", encoding::kZlib},
                                {"Tight", encoding::kTight},     {"Zrle", encoding::kZrle},
                                {"Zywrle", encoding::kZywrle}};
    for (const Named& named : kNames) {
        if (SameName(name, named.name) && IsImplementedEncoding(named.number)) return named.number;
    }
    return encoding::kTight;
}

}  // namespace

// ZYWRLE is lossy even at its best level: asked for only when chosen.
bool IsImplementedEncoding(std::int32_t number) {
    return number == encoding::kZywrle ||
           std::find(std::begin(kFallbackOrder), std::end(kFallbackOrder), number) != std::end(kFallbackOrder);
}

std::vector<std::int32_t> PreferredEncodings(const EncodingPreferences& preferences) {
    std::vector<std::int32_t> list;
    list.push_back(ChosenEncoding(preferences.encoderName));
    for (std::int32_t number : kFallbackOrder) {
        // Skips the chosen encoding so that it is listed once: "Zrle" gives ZRLE, Tight, Hextile
        // and so on. ZYWRLE is not in the table, so the whole table follows it.
        if (number != list.front()) list.push_back(number);
    }
    list.push_back(encoding::kExtendedDesktopSize);
    list.push_back(encoding::kDesktopSize);
    list.push_back(encoding::kLastRect);
    if (preferences.cursorShape) {
        list.push_back(encoding::kCursor);
        list.push_back(encoding::kXCursor);
    }
    if (preferences.extendedClipboard) list.push_back(encoding::kExtendedClipboard);
    if (preferences.continuousUpdates) {
        list.push_back(encoding::kContinuousUpdates);
        list.push_back(encoding::kFence);
    }
    // The level is added to a base number, so 2 goes out as -254. Out of range, the sum could name
    // something else: a JPEG quality of 32 would come out as 0, which is Raw.
    if (preferences.compressLevel >= 0 && preferences.compressLevel <= 9) {
        list.push_back(encoding::kCompressLevel0 + preferences.compressLevel);
    }
    if (preferences.jpegQuality >= 0 && preferences.jpegQuality <= 9) {
        list.push_back(encoding::kQualityLevel0 + preferences.jpegQuality);
    }
    return list;
}

}  // namespace rfb
