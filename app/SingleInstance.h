#pragma once

// One running copy of the program per user: a second copy started with a
// session name, a vnc:// link or a file to import hands it to the first and
// ends. The first
// copy listens with a message-only window whose class is the program's and
// whose title names the user, so that another user's copy on the same
// desktop is never the one found.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "common/UniqueHandle.h"
#include "ui/WindowBase.h"

// The words of this process's command line after the program's name.
std::vector<std::u16string> ProgramArguments();

// What this copy's request hands over to a running copy: a name or link as
// given, a file to import by its full path; nothing for another request.
std::optional<HandOver> HandOverFor(const LaunchRequest& request);

// Hands `handOver` to the copy running for this user, lets it come to the
// front, and waits a bounded time for it to take it. False when there is no
// such copy, or it did not take it.
bool HandOverToRunningCopy(const HandOver& handOver);

// Held by the first copy of this user for its whole run, from its very
// start: a copy started with a name while the first one is still starting
// (at the master password prompt, reading thousands of sessions) hands the
// name over to it instead of becoming a second program. Belongs to the thread
// that made it, which must also end it.
class RunningCopyClaim {
public:
    RunningCopyClaim();  // takes the claim unless another copy holds it
    ~RunningCopyClaim();
    RunningCopyClaim(const RunningCopyClaim&) = delete;
    RunningCopyClaim& operator=(const RunningCopyClaim&) = delete;

    bool Held() const { return held_; }
    // Takes the claim when its holder has ended since.
    bool TryTake();

private:
    UniqueHandle mutex_;
    bool held_ = false;
};

// For a copy without the claim: hands `handOver` to the holder as soon as it
// listens, waiting at most `boundMs`. False when the holder ended first (this
// copy then holds the claim) or the time ran out.
bool HandOverOnceListening(RunningCopyClaim& claim, const HandOver& handOver, unsigned boundMs);

// The first copy's side: every hand-over that passes the checks
// (ReadHandOver) reaches `onHandOver` on the UI thread, after the sender's
// message has been answered.
class HandOverReceiver : public WindowBase {
public:
    explicit HandOverReceiver(std::function<void(const HandOver&)> onHandOver);
    ~HandOverReceiver() override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr UINT kHandedOver = WM_APP + 1;
    std::function<void(const HandOver&)> onHandOver_;
    std::vector<HandOver> received_;  // taken, not yet handed on
};
