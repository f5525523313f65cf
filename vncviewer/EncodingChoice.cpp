/*
 * Builds the viewer's encoding list from the shared preference order, then moves raw to the front
 * when it was asked for by name.
 */
#include "vncviewer/EncodingChoice.h"

#include <algorithm>

#include "rfb/Encodings.h"

namespace viewer {

std::vector<std::int32_t> EncodingsFor(const std::string& encoderName, int jpegQuality, bool cursorShape, bool clipboard) {
    rfb::EncodingPreferences preferences;
    preferences.encoderName = encoderName;
    preferences.jpegQuality = jpegQuality;
    preferences.cursorShape = cursorShape;
    preferences.extendedClipboard = clipboard;
    preferences.continuousUpdates = true;  // where the server has them: it pushes, no request per update
    std::vector<std::int32_t> encodings = rfb::PreferredEncodings(preferences);
    // Setting bit 0x20 folds ASCII capitals, so "Raw" and "RAW" match too; the length test keeps
    // std::equal inside the literal.
    const bool raw = encoderName.size() == 3 && std::equal(encoderName.begin(), encoderName.end(), "raw",
                                                           [](char a, char b) { return (a | 0x20) == b; });
    if (raw) {
        // Erased first so that raw appears once, whether or not the list already held it.
        encodings.erase(std::remove(encodings.begin(), encodings.end(), rfb::encoding::kRaw), encodings.end());
        encodings.insert(encodings.begin(), rfb::encoding::kRaw);
    }
    return encodings;
}

}  // namespace viewer
