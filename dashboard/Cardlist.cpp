#include "dashboard/Cardlist.h"

#include <optional>
#include <vector>

#include "dashboard/uFrmCard.h"
#include "reach/UdpPoll.h"
#include "ui/Application.h"

CardList& CardList::Instance() {
    static CardList list;
    return list;
}

void CardList::Add(const std::u16string& name, TfrmCard* card) { entries_.Add(name, Entry{card, card->GetHostText()}); }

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
        if (entry.card != card) return;
        if (entry.hostText != hostText) entry.greeted = false;  // another server: ask it
        entry.hostText = std::move(hostText);
    });
}

void CardList::Clear() { entries_.Clear(); }

namespace {

CardList::Probe& TestProbe() {
    static CardList::Probe probe;
    return probe;
}

}  // namespace

void CardList::SetDefaultProbeForTesting(Probe probe) { TestProbe() = std::move(probe); }

void CardList::PollAll() {
    if (TestProbe()) {
        PollAll(TestProbe());
        return;
    }
    PollAllSideBySide(AliveWalkLimits{});
}

void CardList::PollAllSideBySide(const AliveWalkLimits& limits) {
    struct Handed {
        std::u16string name;
        std::uint64_t serial = 0;
    };
    std::vector<Handed> handed;  // by token
    std::optional<std::u16string> previous;
    AliveWalk walk;
    // Each step takes the next entry in key order under the lock, then lets
    // go: cards added or removed meanwhile are met or missed by key.
    walk.next = [&]() -> std::optional<AliveTarget> {
        auto entry = entries_.NextAfter(previous);
        if (!entry) return std::nullopt;
        previous = entry->name;
        handed.push_back(Handed{entry->name, entry->serial});
        return AliveTarget{std::move(entry->value.hostText), handed.size() - 1, !entry->value.greeted};
    };
    walk.answered = [&](const AliveTarget& target, AliveAnswer answer) {
        const Handed& card = handed[target.token];
        PostResult(card.name, card.serial, answer);
    };
    walk.stopRequested = [this] { return StopRequested(); };
    WalkAliveChecks(walk, limits);
}

void CardList::PostResult(const std::u16string& name, std::uint64_t serial, AliveAnswer answer) {
    if (StopRequested()) return;
    // Only the UI thread touches cards. The result carries the entry's name
    // and serial, so a card removed or replaced meanwhile is never reached;
    // the list itself lives as long as the process.
    PostToUiThread([this, name, serial, answer] { ShowResult(name, serial, answer); });
}

void CardList::PollAll(const Probe& probe) {
    std::optional<std::u16string> previous;
    // Each step takes the next entry in key order under the lock, then lets
    // go: cards added or removed meanwhile are met or missed by key.
    while (auto entry = entries_.NextAfter(previous)) {
        if (StopRequested()) return;
        bool online = false;
        try {
            online = probe(entry->value.hostText);
        } catch (...) {
            online = false;  // an error means no answer; the walk goes on
        }
        if (StopRequested()) return;
        // The alive check one server at a time is the UDP echo.
        PostResult(entry->name, entry->serial, online ? AliveAnswer::UdpEcho : AliveAnswer::None);
        previous = std::move(entry->name);
    }
}

void CardList::ShowResult(const std::u16string& name, std::uint64_t serial, AliveAnswer answer) {
    const auto entry = entries_.FindCurrent(name, serial);
    if (!entry) return;
    entry->card->ShowAliveAnswer(answer);
    // A greeting is kept until the server answers otherwise or stays silent.
    const bool greeted = answer == AliveAnswer::VncGreeting || (answer == AliveAnswer::GreetedBefore && entry->greeted);
    entries_.Modify(name, [&](Entry& current) {
        if (current.card == entry->card) current.greeted = greeted;
    });
}

void CardList::RequestStop() { stopRequested_.store(true); }

void CardList::ClearStopRequest() { stopRequested_.store(false); }
