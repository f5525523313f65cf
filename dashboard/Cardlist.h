#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/NameRegistry.h"
#include "reach/AliveWalk.h"
#include "reach/KeptGreetings.h"

class TfrmCard;

// The index from a session name to the card that shows it. Created on first
// use and kept for the life of the process. The UI thread adds, finds and
// removes cards; the poll thread walks the list in key order. Each entry
// keeps a copy of its card's host text and greeting switch, written under
// the list's lock whenever the card's settings change, so the walk never
// reads a card.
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

    // Called by a card when its settings change. checkVncPort: the
    // session's own "Check the VNC port".
    void UpdateHostText(const std::u16string& name, const TfrmCard* card, std::u16string hostText,
                        bool checkVncPort = true);

    // A viewer the program started connected to the server of this host
    // text: as good as a greeting, kept in the state file, so the alive
    // check does not connect to that server for a day.
    static void NoteViewerConnected(std::u16string_view hostText);

    // The main window empties the list when it goes, so that no entry
    // outlives its card.
    void Clear();

    // Probes one host text; true when its server answers.
    using Probe = std::function<bool(const std::u16string& hostText)>;

    // One walk over every card in key order, on the poll thread: probes each
    // card's host text (a copy taken under the list's lock; no lock is held
    // while a probe runs) and hands the result to the card on the UI thread.
    // A probe that fails counts as offline and the walk goes on. Once
    // RequestStop has been called, the walk ends after the probe then
    // outstanding and that card is not updated. The first form runs the
    // alive check (the UDP echo or the VNC greeting) for many cards side by
    // side (a server is connected to only when its UDP echo is silent, its
    // session and the switch for all let it, it did not echo in the last
    // walk and did not greet within a day, as the state file says); the
    // second probes one card after the other.
    void PollAll();
    void PollAll(const Probe& probe);
    void PollAllSideBySide(const AliveWalkLimits& limits);

    // Tests replace the alive check of PollAll() (so that no test reaches
    // beyond this machine); an empty probe restores it.
    static void SetDefaultProbeForTesting(Probe probe);

    // Ends every walk, now and later (the poll thread's destructor).
    void RequestStop();
    bool StopRequested() const { return stopRequested_.load(); }
    // A new poll thread starts with the flag down: only a test process
    // builds more than one main window.
    void ClearStopRequest();

    struct Entry {
        TfrmCard* card = nullptr;
        std::u16string hostText;
        bool checkVncPort = true;     // the session lets the walk ask its server's greeting
        bool echoedLastWalk = false;  // so the greeting is not asked should one echo be lost
    };
    const NameRegistry<Entry>& Entries() const { return entries_; }

private:
    CardList() = default;
    // greetedAt: for GreetedBefore, when the greeting kept was answered.
    void ShowResult(const std::u16string& name, std::uint64_t serial, AliveAnswer answer, UnixSeconds greetedAt);
    void PostResult(const std::u16string& name, std::uint64_t serial, AliveAnswer answer, UnixSeconds greetedAt = 0);

    NameRegistry<Entry> entries_;
    std::atomic<bool> stopRequested_{false};
};
