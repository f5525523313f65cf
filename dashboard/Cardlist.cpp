#include "dashboard/Cardlist.h"

#include <chrono>
#include <optional>
#include <vector>

#include "dashboard/uFrmCard.h"
#include "common/ServerAddress.h"
#include "reach/UdpPoll.h"
#include "storage/StateFile.h"
#include "ui/Application.h"

CardList& CardList::Instance() {
    static CardList list;
    return list;
}

void CardList::Add(const std::u16string& name, TfrmCard* card) {
    entries_.Add(name, Entry{card, card->GetHostText(), card->CardSettings.checkVncPort});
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

void CardList::UpdateHostText(const std::u16string& name, const TfrmCard* card, std::u16string hostText,
                              bool checkVncPort) {
    entries_.Modify(name, [&](Entry& entry) {
        if (entry.card != card) return;
        if (entry.hostText != hostText) entry.echoedLastWalk = false;  // another server
        entry.hostText = std::move(hostText);
        entry.checkVncPort = checkVncPort;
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

namespace {

UnixSeconds UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Empty for a text that is no address: such a card is not probed.
std::u16string ServerKey(std::u16string_view hostText) {
    const std::optional<ServerAddress> server = ReadServerAddress(hostText);
    return server ? GreetingKey(*server) : std::u16string();
}

}  // namespace

void CardList::NoteViewerConnected(std::u16string_view hostText) {
    const std::u16string key = ServerKey(hostText);
    if (key.empty()) return;
    const UnixSeconds now = UnixNow();
    ChangeStateFile([&](IniDocument& state) { KeepGreeting(state, key, now); });
}

void CardList::PollAllSideBySide(const AliveWalkLimits& limits) {
    struct Handed {
        std::u16string name;
        std::uint64_t serial = 0;
        std::u16string server;      // its key in the state file
        UnixSeconds greetedAt = 0;  // a greeting kept from before
    };
    // Read at every walk: greetings another copy of the program met, and the
    // switch for all as the side panel of any copy left it.
    const IniDocument state = ReadStateFile();
    const bool checkForAll = ReadCheckVncPortForAll();
    const UnixSeconds now = UnixNow();
    std::vector<Handed> handed;  // by token
    std::vector<std::u16string> greeted;
    std::optional<std::u16string> previous;
    AliveWalk walk;
    // Each step takes the next entry in key order under the lock, then lets
    // go: cards added or removed meanwhile are met or missed by key.
    walk.next = [&]() -> std::optional<AliveTarget> {
        auto entry = entries_.NextAfter(previous);
        if (!entry) return std::nullopt;
        previous = entry->name;
        Handed card{entry->name, entry->serial, ServerKey(entry->value.hostText)};
        WhenUdpSilent whenSilent = WhenUdpSilent::AskGreeting;
        if (!checkForAll || !entry->value.checkVncPort) {
            whenSilent = WhenUdpSilent::NotChecked;
        } else if (const auto kept = KeptGreetingAt(state, card.server, now)) {
            whenSilent = WhenUdpSilent::GreetedBefore;
            card.greetedAt = *kept;
        } else if (entry->value.echoedLastWalk) {
            whenSilent = WhenUdpSilent::NoAnswer;
        }
        handed.push_back(std::move(card));
        return AliveTarget{std::move(entry->value.hostText), handed.size() - 1, whenSilent};
    };
    walk.answered = [&](const AliveTarget& target, AliveAnswer answer) {
        const Handed& card = handed[target.token];
        if (answer == AliveAnswer::VncGreeting) greeted.push_back(card.server);
        PostResult(card.name, card.serial, answer, card.greetedAt);
    };
    walk.stopRequested = [this] { return StopRequested(); };
    WalkAliveChecks(walk, limits);
    if (!greeted.empty()) {
        ChangeStateFile([&](IniDocument& file) {
            for (const std::u16string& server : greeted) KeepGreeting(file, server, now);
        });
    }
}

void CardList::PostResult(const std::u16string& name, std::uint64_t serial, AliveAnswer answer, UnixSeconds greetedAt) {
    if (StopRequested()) return;
    // Only the UI thread touches cards. The result carries the entry's name
    // and serial, so a card removed or replaced meanwhile is never reached;
    // the list itself lives as long as the process.
    PostToUiThread([this, name, serial, answer, greetedAt] { ShowResult(name, serial, answer, greetedAt); });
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

void CardList::ShowResult(const std::u16string& name, std::uint64_t serial, AliveAnswer answer, UnixSeconds greetedAt) {
    const auto entry = entries_.FindCurrent(name, serial);
    if (!entry) return;
    std::optional<std::chrono::system_clock::time_point> kept;
    if (answer == AliveAnswer::GreetedBefore) kept = std::chrono::system_clock::time_point(std::chrono::seconds(greetedAt));
    entry->card->ShowAliveAnswer(answer, kept);
    entries_.Modify(name, [&](Entry& current) {
        if (current.card == entry->card) current.echoedLastWalk = answer == AliveAnswer::UdpEcho;
    });
}

void CardList::RequestStop() { stopRequested_.store(true); }

void CardList::ClearStopRequest() { stopRequested_.store(false); }
