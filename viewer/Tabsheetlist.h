#pragma once

#include <string>
#include <vector>

#include "common/NameRegistry.h"

class TabSheet;

// The registry of open viewers: session name to the TabSheet that embeds the
// session's viewer (not owned). Created on first use (once, whichever thread
// comes first) and kept for the life of the process. Every operation may be
// called from any thread; the walks take a snapshot under the lock and make
// their window calls outside it, so no lock is held across a window call.
// In the program the walks run on the UI thread (see SizeChangedThread),
// which also alone adds, removes and destroys TabSheets: a walk never meets
// a TabSheet that is being destroyed.
class TabSheetList {
public:
    static TabSheetList& Instance();

    // Enters the name, or replaces the TabSheet of an existing entry.
    void Add(const std::u16string& name, TabSheet* sheet);
    // When the name is registered: erases the entry, then hides its
    // TabSheet's tab. Otherwise nothing.
    void Remove(const std::u16string& name);
    // Erases the entry only while it names `sheet`, hiding nothing: a
    // TabSheet that goes away takes itself out.
    void Forget(const std::u16string& name, const TabSheet* sheet);
    bool Contains(const std::u16string& name) const;
    TabSheet* Get(const std::u16string& name) const;  // null when absent; never adds
    bool IsEmpty() const { return entries_.IsEmpty(); }
    // The registered TabSheets in key order (ordinal, case-sensitive).
    std::vector<TabSheet*> Snapshot() const;

    // Program end: every registered viewer is asked to close (each waits at
    // most kViewerReplyBound) and its window released; the entries stay.
    void CloseAll();
    // After CloseAll: whether a viewer that did not answer is still inside
    // one of our windows. Destroying that window would wait for the hung
    // viewer, so the program then ends without destroying its windows.
    bool AnyViewerLeftInside() const;
    // Fits every registered viewer whose window size drifted.
    void FitAll();

private:
    TabSheetList() = default;
    NameRegistry<TabSheet*> entries_;
};
