#include "viewer/Tabsheetlist.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "viewer/EmbeddedWindow.h"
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
    // Every viewer is asked at once and they close side by side: the wait is
    // bounded once for all of them, not once for each.
    const std::vector<TabSheet*> sheets = Snapshot();
    for (TabSheet* sheet : sheets) sheet->RequestCloseForExit();
    const auto deadline = std::chrono::steady_clock::now() + kViewerReplyBound;
    const auto waiting = [&] {
        return std::any_of(sheets.begin(), sheets.end(), [](TabSheet* sheet) { return !sheet->CloseForExitAnswered(); });
    };
    while (waiting() && std::chrono::steady_clock::now() < deadline) {
        // Only what is sent meanwhile is handled here (the answers, and what
        // a closing viewer tells its parent); posted work waits, so nothing
        // of this program runs against a viewer that is going.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        MSG message;
        ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    for (TabSheet* sheet : sheets) sheet->FinishCloseForExit();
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
