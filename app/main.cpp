// Entry point: the style, the main window, the message loop.

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
// clang-format on

#include "app/ImportCommandLine.h"
#include "app/uMainForm.h"
#include "common/AppError.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "ui/StyleManager.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    // A single-threaded apartment on the UI thread: screen readers reach
    // the dashboard's accessible object through it.
    const bool comStarted = SUCCEEDED(::OleInitialize(nullptr));
    GdiPlusSession gdiPlus;
    StartUiDispatcher();
    try {
        StyleManager::Instance().TrySetStyle(u"Windows10 Blue");
        TMainForm mainForm;
        mainForm.FormCreate();
        mainForm.Show(showCommand);
        if (std::optional<std::wstring> file = ImportFileArgument(::GetCommandLineW())) {
            // The preview opens once the window is up and the loop runs.
            PostToUiThread([&mainForm, path = *std::move(file)] { mainForm.ImportFiles({path}); });
        }
        RunMessageLoop();
    } catch (const StartupAbandoned&) {
        // A wrong master password: end without a word.
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(AppError(u""));
    }
    StopUiDispatcher();
    if (comStarted) ::OleUninitialize();
    return 0;
}
