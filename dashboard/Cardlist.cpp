#include "dashboard/Cardlist.h"

#include "dashboard/uFrmCard.h"

CardList& CardList::Instance() {
    static CardList list;
    return list;
}

void CardList::Add(const std::u16string& name, TfrmCard* card) {
    entries_.Add(name, Entry{card, card->GetHostText()});
}

bool CardList::Contains(const std::u16string& name) const { return entries_.Contains(name); }

TfrmCard* CardList::Find(const std::u16string& name) const {
    const auto entry = entries_.Find(name);
    return entry ? entry->card : nullptr;
}

void CardList::Remove(const std::u16string& name) {
    if (const auto entry = entries_.Remove(name)) entry->card->DestroyLater();
}

bool CardList::IsEmpty() const { return entries_.IsEmpty(); }

void CardList::UpdateHostText(const std::u16string& name, const TfrmCard* card, std::u16string hostText) {
    entries_.Modify(name, [&](Entry& entry) {
        if (entry.card == card) entry.hostText = std::move(hostText);
    });
}

void CardList::Clear() { entries_.Clear(); }
