// Entry point: the style, the main window, the message loop.

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
// clang-format on

#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/uMainForm.h"
#include "common/AppError.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "ui/StyleManager.h"

namespace {

// How long a copy started with a name waits for the first copy, still
// starting, to listen for it.
constexpr unsigned kWaitForFirstCopyMs = 15000;

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    // A single-threaded apartment on the UI thread: screen readers reach
    // the dashboard's accessible object through it.
    const bool comStarted = SUCCEEDED(::OleInitialize(nullptr));
    // A refused argument is never acted on; a name or a link goes to the
    // copy already running for this user, if there is one.
    const LaunchRequest request = ParseLaunchArguments(ProgramArguments());
    if (request.kind == LaunchKind::Refused) {
        ShowMessage(nullptr, request.refusal);
        return 0;
    }
    const std::optional<HandOver> handOver = HandOverFor(request);
    RunningCopyClaim claim;
    if (handOver && (HandOverToRunningCopy(*handOver) ||
                     (!claim.Held() && HandOverOnceListening(claim, *handOver, kWaitForFirstCopyMs)))) {
        return 0;
    }
    GdiPlusSession gdiPlus;
    StartUiDispatcher();
    int exitCode = 0;
    try {
        StyleManager::Instance().TrySetStyle(u"Windows10 Blue");
        // Listening from before the window is made: names handed over while
        // this copy asks for the master password or reads the sessions wait
        // for the window.
        TMainForm* ready = nullptr;
        std::vector<HandOver> early;
        const HandOverReceiver receiver([&](const HandOver& handedOver) {
            if (ready) {
                ready->TakeHandOver(handedOver);
            } else {
                early.push_back(handedOver);
            }
        });
        TMainForm mainForm;
        mainForm.FormCreate();
        mainForm.Show(showCommand);
        ready = &mainForm;
        // Gone before the window: nothing handed over reaches it then.
        struct Forget {
            TMainForm*& form;
            ~Forget() { form = nullptr; }
        } const forget{ready};
        if (request.kind == LaunchKind::OpenSession || request.kind == LaunchKind::OpenLink) {
            mainForm.OpenFromOutside(request.text, false);
        }
        if (request.kind == LaunchKind::Import) {
            // The preview opens once the window is up and the loop runs.
            PostToUiThread([&mainForm, path = std::wstring(request.text.begin(), request.text.end())] {
                mainForm.ImportFiles({path});
            });
        }
        // Likewise what other copies handed over meanwhile (an import's preview too).
        for (const HandOver& handedOver : early) {
            PostToUiThread([&mainForm, handedOver] { mainForm.TakeHandOver(handedOver); });
        }
        RunMessageLoop();
    } catch (const StartupAbandoned&) {
        exitCode = kAbandonedExitCode;  // each wrong password was said at its try
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(AppError(u""));
    }
    StopUiDispatcher();
    if (comStarted) ::OleUninitialize();
    return exitCode;
}
