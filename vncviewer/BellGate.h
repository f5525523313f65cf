#pragma once

// A server may ring the bell in a burst: the window flashes for the first
// ring and then for at most one a second. Portable, so the gate is
// table-tested natively.

#include <chrono>
#include <optional>

class BellGate {
public:
    static constexpr std::chrono::milliseconds kInterval{1000};

    // Whether a ring at `now` flashes the window.
    bool Admit(std::chrono::steady_clock::time_point now) {
        if (last_ && now - *last_ < kInterval) return false;
        last_ = now;
        return true;
    }

private:
    std::optional<std::chrono::steady_clock::time_point> last_;
};
