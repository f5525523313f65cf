#pragma once

#include <string>

#include "common/NameRegistry.h"

class TabSheet;

// The registry of open viewers: session name to the TabSheet that embeds the
// session's viewer. Created on first use and kept for the life of the
// process; shared between the UI thread and the size thread.
//
// Viewers are not embedded yet: until they are, the registry stays empty and
// CloseAll has nothing to close.
class TabSheetList {
public:
    static TabSheetList& Instance();

    bool IsEmpty() const { return entries_.IsEmpty(); }
    TabSheet* Get(const std::u16string& name) const;  // null when absent; never adds
    // Asks every open viewer to close and detaches its window.
    void CloseAll();

private:
    TabSheetList() = default;
    NameRegistry<TabSheet*> entries_;
};
