#include "viewer/Tabsheetlist.h"

#include "viewer/Tabsheet.h"

TabSheetList& TabSheetList::Instance() {
    // A function-local static is created exactly once, even when two
    // threads arrive together.
    static TabSheetList list;
    return list;
}

void TabSheetList::Add(const std::u16string& name, TabSheet* sheet) {
    if (sheet) entries_.Add(name, sheet);
}

void TabSheetList::Remove(const std::u16string& name) {
    const auto removed = entries_.Remove(name);
    if (removed) (*removed)->HideTab();
}

void TabSheetList::Forget(const std::u16string& name, const TabSheet* sheet) {
    const auto entry = entries_.Find(name);
    if (entry && *entry == sheet) entries_.Remove(name);
}

bool TabSheetList::Contains(const std::u16string& name) const { return entries_.Contains(name); }

TabSheet* TabSheetList::Get(const std::u16string& name) const {
    const auto entry = entries_.Find(name);
    return entry ? *entry : nullptr;
}

std::vector<TabSheet*> TabSheetList::Snapshot() const {
    std::vector<TabSheet*> sheets;
    for (const auto& entry : entries_.SnapshotInKeyOrder()) sheets.push_back(entry.value);
    return sheets;
}

void TabSheetList::CloseAll() {
    for (TabSheet* sheet : Snapshot()) sheet->CloseForExit();
}

bool TabSheetList::AnyViewerLeftInside() const {
    for (TabSheet* sheet : Snapshot()) {
        if (sheet->ViewerLeftInside()) return true;
    }
    return false;
}

void TabSheetList::FitAll() {
    for (TabSheet* sheet : Snapshot()) sheet->RefitIfResized();
}
