/*
 * Gives parsers a named record with encoder and cursor type already set.
 */
#include "import/ImportedSession.h"

SessionSettings ImportDefaults(std::u16string name) {
    SessionSettings settings;
    settings.name = std::move(name);
    settings.encoder = std::u16string(kDefaultEncoder);
    settings.cursorType = kDefaultCursorType;
    return settings;
}
