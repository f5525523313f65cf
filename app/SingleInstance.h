#pragma once

// One running copy of the program per user: a second copy started with a
// session name or a vnc:// link hands it to the first and ends. The first
// copy listens with a message-only window whose class is the program's and
// whose title names the user, so that another user's copy on the same
// desktop is never the one found.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/WindowBase.h"

// The words of this process's command line after the program's name.
std::vector<std::u16string> ProgramArguments();

// Hands `text` to the copy running for this user, lets it come to the front,
// and waits a bounded time for it to take the text. False when there is no
// such copy, or it did not take it.
bool HandOverToRunningCopy(const std::u16string& text);

// The first copy's side: every text handed over that passes the checks
// (ReadHandOver) reaches `onText` on the UI thread, after the sender's
// message has been answered.
class HandOverReceiver : public WindowBase {
public:
    explicit HandOverReceiver(std::function<void(const std::u16string& text)> onText);
    ~HandOverReceiver() override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr UINT kHandedOver = WM_APP + 1;
    std::function<void(const std::u16string& text)> onText_;
    std::vector<std::u16string> received_;  // taken, not yet handed on
};
