// Shows the main window's wall with four live contract viewers (each its own
// colour, painting five times a second) in two styles, and saves what the
// screen shows of the window for people to look at:
//
//     wall_gallery.exe <folder>
//
// It starts the contract viewer (vncviewer.exe beside it) for every session.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ContractViewer.h"
#include "ScreenCapture.h"
#include "WinTestSupport.h"
#include "app/uMainForm.h"
#include "dashboard/Cardlist.h"
#include "dashboard/uFrmCard.h"
#include "storage/Settingsmanager.h"
#include "tools/PngFile.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "ui/StyleManager.h"

namespace {

// Saves a picture of the main window's wall in each of two styles. The sessions are stored once;
// then, for each style, a new main form opens them all from their cards, turns to the wall page
// and is captured by SaveShown. The form lives on this thread, so every wait goes through PumpFor,
// which keeps dispatching messages; a plain sleep would leave the windows unpainted. The exit code
// is 0 when both pictures were saved, 1 when one failed and 2 for wrong arguments.
void PumpFor(DWORD milliseconds) {
    const ULONGLONG end = ::GetTickCount64() + milliseconds;
    while (::GetTickCount64() < end) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

bool SaveShown(HWND window, const std::wstring& path) {
    RECT client{};
    ::GetClientRect(window, &client);
    std::vector<std::uint32_t> pixels = ShownPixels(window);
    if (pixels.empty()) return false;
    // The bitmap uses the vector's memory without copying it, so the pixels must stay alive and
    // unchanged until the PNG is written. A row takes four bytes a pixel: 900 pixels give a stride
    // of 3600.
    Gdiplus::Bitmap image(client.right, client.bottom, client.right * 4, PixelFormat32bppRGB,
                          reinterpret_cast<BYTE*>(pixels.data()));
    return SaveAsPng(image, path);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: wall_gallery <folder>\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    ::CreateDirectoryW(folder.c_str(), nullptr);
    TempConfigFolder config;
    GdiPlusSession gdiPlus;
    StartUiDispatcher();
    const std::pair<const char16_t*, std::uint32_t> sessions[] = {{u"Accounting - main server", 0x2F6FB0},
                                                                  {u"Warehouse scanner station 42", 0xB05A2F},
                                                                  {u"Build farm node 7", 0x3C9A4A},
                                                                  {u"Conference room display", 0x7A3CA0}};
    for (const auto& session : sessions) {
        SettingsManager store;
        store.Settings().host = u"127.0.0.1:1";
        store.SaveSession(session.first, u"");
    }
    const wchar_t* styles[] = {L"Windows10", L"Windows10 SlateGray"};
    ContractViewerSetup viewers;
    int failures = 0;
    for (const wchar_t* style : styles) {
        // The style the program reads at its start.
        SettingsManager().WriteTheme(std::u16string(style, style + std::wcslen(style)));
        auto form = std::make_unique<TMainForm>();
        form->Show();
        ::SetForegroundWindow(form->Hwnd());
        int index = 0;
        for (const auto& [name, color] : sessions) {
            ContractBehaviour behaviour;
            behaviour.color = color;
            behaviour.framesPerSecond = 5;
            // The aspect is width to height times 100, so 4:3 becomes 133; the index reaches 2 at
            // the third session, the build farm node.
            behaviour.aspect = index++ == 2 ? 133 : 160;  // one 4:3 screen among wide ones
            // Set before the click below that opens the session, so that its viewer starts with
            // this colour and shape.
            viewers.SetBehaviour(behaviour);
            // The cards are on page 0, and opening the previous session may have left another page
            // active.
            form->Pages().SelectByUser(0);
            CardList::Instance().Find(name)->RelativePanel2Click();
            PumpFor(200);
        }
        form->Pages().SelectByUser(form->WallPageIndex());
        ::SetFocus(form->Wall().Hwnd());
        ::SendMessageW(form->Wall().Hwnd(), WM_KEYDOWN, VK_RIGHT, 0);  // the focus on the second tile
        // At five frames a second this leaves time for about seven frames from each viewer before
        // the capture.
        PumpFor(1500);
        std::wstring file = folder + L"\\wall-" + style + L".png";
        for (wchar_t& c : file) {
            if (c == L' ') c = L'_';
        }
        if (!SaveShown(form->Hwnd(), file)) {
            std::fwprintf(stderr, L"could not save %ls\n", file.c_str());
            // A failed picture is counted but does not stop the run, so the other style still gets
            // its turn.
            ++failures;
        }
        form->FormClose();
        form.reset();
        // Handles what closing the form left in the queue before the next form is built or the
        // dispatcher stops.
        PumpFor(300);
    }
    StopUiDispatcher();
    return failures == 0 ? 0 : 1;
}
