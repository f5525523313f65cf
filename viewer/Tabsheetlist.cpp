#include "viewer/Tabsheetlist.h"

TabSheetList& TabSheetList::Instance() {
    static TabSheetList list;
    return list;
}

TabSheet* TabSheetList::Get(const std::u16string& name) const {
    const auto entry = entries_.Find(name);
    return entry ? *entry : nullptr;
}

void TabSheetList::CloseAll() {
    // Nothing registers viewers yet, so there is nothing to close.
}
