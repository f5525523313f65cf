#pragma once

// An index from a session name to an object, shared between the UI thread
// and one background thread: an ordered map under a mutex. Keys compare
// ordinally by UTF-16 code unit (so upper case sorts before lower case, and
// names differing only in case are two entries); nothing is trimmed or
// folded. Portable: the card list and the registry of open viewers build on
// it.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

template <typename Value>
class NameRegistry {
public:
    // Enters value under name, replacing an existing entry. Each entry gets a
    // new serial number, so a holder of an old (name, serial) pair can tell
    // that the entry was replaced or removed.
    std::uint64_t Add(const std::u16string& name, Value value) {
        std::lock_guard guard(lock_);
        const std::uint64_t serial = ++lastSerial_;
        entries_[name] = Entry{std::move(value), serial};
        return serial;
    }

    bool Contains(const std::u16string& name) const {
        std::lock_guard guard(lock_);
        return entries_.count(name) != 0;
    }

    std::optional<Value> Find(const std::u16string& name) const {
        std::lock_guard guard(lock_);
        const auto found = entries_.find(name);
        if (found == entries_.end()) return std::nullopt;
        return found->second.value;
    }

    // The value, only while the entry is still the one with that serial.
    std::optional<Value> FindCurrent(const std::u16string& name, std::uint64_t serial) const {
        std::lock_guard guard(lock_);
        const auto found = entries_.find(name);
        if (found == entries_.end() || found->second.serial != serial) return std::nullopt;
        return found->second.value;
    }

    std::optional<Value> Remove(const std::u16string& name) {
        std::lock_guard guard(lock_);
        const auto found = entries_.find(name);
        if (found == entries_.end()) return std::nullopt;
        Value value = std::move(found->second.value);
        entries_.erase(found);
        return value;
    }

    // Changes an entry's value in place, under the lock; false when there is
    // no entry of that name.
    template <typename Change>
    bool Modify(const std::u16string& name, Change&& change) {
        std::lock_guard guard(lock_);
        const auto found = entries_.find(name);
        if (found == entries_.end()) return false;
        change(found->second.value);
        return true;
    }

    void Clear() {
        std::lock_guard guard(lock_);
        entries_.clear();
    }

    bool IsEmpty() const {
        std::lock_guard guard(lock_);
        return entries_.empty();
    }

    std::size_t Size() const {
        std::lock_guard guard(lock_);
        return entries_.size();
    }

    struct Snapshot {
        std::u16string name;
        std::uint64_t serial;
        Value value;
    };

    // A copy of every entry in key order, taken under the lock: walk it
    // without holding the lock (never across a blocking call).
    std::vector<Snapshot> SnapshotInKeyOrder() const {
        std::lock_guard guard(lock_);
        std::vector<Snapshot> copy;
        copy.reserve(entries_.size());
        for (const auto& [name, entry] : entries_) copy.push_back(Snapshot{name, entry.serial, entry.value});
        return copy;
    }

    // The first entry whose key comes after `name` in key order: lets a walk
    // go on from where it was without copying the whole map.
    std::optional<Snapshot> NextAfter(const std::optional<std::u16string>& name) const {
        std::lock_guard guard(lock_);
        const auto next = name ? entries_.upper_bound(*name) : entries_.begin();
        if (next == entries_.end()) return std::nullopt;
        return Snapshot{next->first, next->second.serial, next->second.value};
    }

private:
    struct Entry {
        Value value;
        std::uint64_t serial;
    };
    mutable std::mutex lock_;
    std::map<std::u16string, Entry> entries_;  // std::u16string compares code unit by code unit
    std::uint64_t lastSerial_ = 0;
};
