#pragma once

// "Resize the remote desktop to fit": when to ask the server to give its
// desktop the window's client size. The window asks only once its size has
// settled (kSettle after the last change), only for a size it has not just
// asked for and that differs from the desktop's by more than a rounding
// step (a host that fits the window to the desktop's aspect ratio may answer
// a new desktop with a size a pixel off: that must not start a loop), and
// never again in this connection once the server has refused. Portable, so
// the rules are table-tested natively.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "rfb/DesktopResize.h"

namespace viewer {

struct DesktopSize {
    int width = 0;
    int height = 0;
    bool operator==(const DesktopSize&) const = default;
};

class RemoteResize {
public:
    static constexpr std::chrono::milliseconds kSettle{400};
    static constexpr int kTolerance = 2;  // pixels either way that count as the same size

    // The size to ask for now that the window has settled at `window`, if any.
    std::optional<DesktopSize> Due(bool wanted, bool serverCanResize, DesktopSize window, DesktopSize desktop) {
        if (!wanted || !serverCanResize || refused_ || window.width <= 0 || window.height <= 0) return std::nullopt;
        if (Near(window, desktop)) return std::nullopt;
        if (requested_ && Near(window, *requested_)) return std::nullopt;
        requested_ = window;
        return window;
    }

    // The server's answer to a request: the text to show, once, for the
    // first refusal; nothing for success and for later answers.
    std::optional<std::string> OnAnswer(int status) {
        if (status == 0 || refused_) return std::nullopt;
        refused_ = true;
        return rfb::DesktopSizeRefusal(status);
    }

    // A new connection, or the user turned the setting on again.
    void Reset() { *this = RemoteResize(); }

private:
    static bool Near(DesktopSize a, DesktopSize b) {
        return std::abs(a.width - b.width) <= kTolerance && std::abs(a.height - b.height) <= kTolerance;
    }

    std::optional<DesktopSize> requested_;
    bool refused_ = false;
};

}  // namespace viewer
