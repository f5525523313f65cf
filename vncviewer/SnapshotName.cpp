/*
 * Replaces each forbidden character of the class name and appends a zero-padded local time and
 * ".png".
 */
#include "vncviewer/SnapshotName.h"

#include <cstdio>

#include "common/Utf.h"

namespace viewer {

std::u16string SnapshotFileName(std::u16string_view className, const LocalTime& time) {
    std::u16string name;
    for (char16_t c : className) {
        const bool forbidden = c < 32 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' ||
                               c == u'"' || c == u'<' || c == u'>' || c == u'|';
        name += forbidden ? u'_' : c;
    }
    // Forbidden characters are replaced, not dropped, so only an empty class name is still empty
    // here: "?" gives "_".
    if (name.empty()) name = u"vncviewer";
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d_%02d-%02d-%02d-%03d.png", time.year, time.month, time.day,
                  time.hour, time.minute, time.second, time.millisecond);
    return name + AsciiToUtf16(stamp);
}

}  // namespace viewer
