#pragma once

#include <string>

#include "dashboard/NameRegistry.h"

class TfrmCard;

// The index from a session name to the card that shows it. Created on first
// use and kept for the life of the process. The UI thread adds, finds and
// removes cards; the poll thread walks the list in key order. Each entry
// keeps a copy of its card's host text, written under the list's lock
// whenever the card's settings change, so the walk never reads a card.
class CardList {
public:
    static CardList& Instance();

    // Enters card under name; an existing entry now points to the new card
    // (the old card is neither hidden nor destroyed).
    void Add(const std::u16string& name, TfrmCard* card);
    bool Contains(const std::u16string& name) const;
    TfrmCard* Find(const std::u16string& name) const;  // null when absent
    // Erases the entry and destroys its card once the current message has
    // been handled (the card's own click handler may be running).
    void Remove(const std::u16string& name);
    bool IsEmpty() const;

    // Called by a card when its settings change.
    void UpdateHostText(const std::u16string& name, const TfrmCard* card, std::u16string hostText);

    // The main window empties the list when it goes, so that no entry
    // outlives its card.
    void Clear();

    struct Entry {
        TfrmCard* card = nullptr;
        std::u16string hostText;
    };
    const NameRegistry<Entry>& Entries() const { return entries_; }

private:
    CardList() = default;
    NameRegistry<Entry> entries_;
};
