#pragma once

// When the local clipboard may go to the server: only while the session has
// the keyboard focus. A copy made in another program while the session is
// elsewhere stays local until the user comes back to the session; then it
// is announced once, as if it had just been made. So a server learns only
// what the user copies while working with it, never everything copied in
// other programs while it runs in the background. Portable, so the rule is
// table-tested natively.

class ClipboardFocus {
public:
    // The session gained the keyboard focus: true when a change made
    // meanwhile is to be sent now.
    bool FocusGained() {
        focused_ = true;
        const bool send = changedAway_;
        changedAway_ = false;
        return send;
    }

    void FocusLost() { focused_ = false; }

    // The local clipboard changed: true when it is to be sent now; without
    // the focus it is kept for the return.
    bool LocalChanged() {
        if (focused_) return true;
        changedAway_ = true;
        return false;
    }

private:
    bool focused_ = false;
    bool changedAway_ = false;
};
