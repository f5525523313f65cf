// Shows a window with session tabs as the program hosts them - embedded
// contract viewers, the toolbar along the top on one tab and along the left
// on another, more tabs with long names than the strip holds - in several
// styles, and saves a screenshot of each for people to look at:
//
//     hosting_gallery.exe <folder>
//
// It starts the contract viewer (vncviewer.exe beside it) for every tab.
// Wine does not paint another process's child window: the viewer's area is
// left as Wine leaves it, the host panel's own colour shows round it.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ContractViewer.h"
#include "common/WinString.h"
#include "storage/SessionSettings.h"
#include "tools/PngFile.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "ui/Handles.h"
#include "ui/PageControl.h"
#include "ui/StyleManager.h"
#include "viewer/Tabsheet.h"
#include "viewer/Tabsheetlist.h"
#include "viewer/ViewerCommandLine.h"

namespace {

// Opens one host window with a dashboard page and six session pages, each tied to a viewer process
// of its own, then goes through four styles and four scenes and saves up to sixteen pictures. For
// every shot wmain picks a page, LetPaint redraws and pumps messages for about half a second (8
// rounds of 60 ms), and SaveWindowPng copies the window's rectangle off the screen, so nothing may
// cover the window. The exit code is 0 when all shots were saved, 1 when one failed, 2 on wrong
// usage.
void LetPaint(HWND window) {
    for (int round = 0; round < 8; ++round) {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(60);
    }
}

bool SaveWindowPng(HWND window, const std::wstring& path) {
    RECT frame;
    ::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Points into the memory of shot, so it is good only while shot lives.
    std::uint32_t* bits = nullptr;
    UniqueBitmap shot = CreatePixelBitmap(width, height, &bits);
    MemoryDc dc;
    WindowDc screen(nullptr);
    if (!shot || !dc.Get() || !screen.Get()) return false;
    {
        // The block takes the bitmap out of the DC, and GdiFlush finishes any batched drawing,
        // before GDI+ reads the pixels directly.
        SelectInDc select(dc.Get(), shot.Get());
        ::BitBlt(dc.Get(), 0, 0, width, height, screen.Get(), frame.left, frame.top, SRCCOPY);
        ::GdiFlush();
    }
    // Uses the pixels in place with a row length of width * 4 bytes; shot is declared earlier and
    // so outlives image.
    Gdiplus::Bitmap image(width, height, width * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(bits));
    return SaveAsPng(image, path);
}

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE) {
        // GW_CHILD gives the top child in the z-order; before the page control exists there is
        // none and the message does nothing. SWP_NOZORDER keeps that order.
        if (HWND pages = ::GetWindow(window, GW_CHILD)) {
            ::SetWindowPos(pages, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER);
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// Members go in reverse order: the sheet is destroyed first, then the process whose window it
// shows.
struct Session {
    std::unique_ptr<ContractViewerProcess> process;
    std::unique_ptr<TabSheet> sheet;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: hosting_gallery <folder>\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    ::CreateDirectoryW(folder.c_str(), nullptr);
    GdiPlusSession gdiPlus;
    StartUiDispatcher();
    StyleManager::Instance().SetStyle(u"Windows10");

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"ZeltoHostingGallery";
    ::RegisterClassW(&windowClass);
    UniqueWindow host(::CreateWindowExW(0, windowClass.lpszClassName, L"ZeltoVNC Manager - hosting",
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 1180, 660, nullptr, nullptr,
                                        windowClass.hInstance, nullptr));
    auto pages = std::make_unique<PageControl>(host.Get());
    UniqueWindow dashboard(::CreateWindowExW(0, L"STATIC", L"  (the dashboard)", WS_CHILD | SS_LEFT, 0, 0, 10, 10,
                                             host.Get(), nullptr, windowClass.hInstance, nullptr));
    pages->AddPage(u"Sessions    ", dashboard.Get(), false);
    ::ShowWindow(host.Get(), SW_SHOWNORMAL);
    RECT client{};
    ::GetClientRect(host.Get(), &client);
    ::SetWindowPos(pages->Hwnd(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER);
    ::SetForegroundWindow(host.Get());

    ContractBehaviour behaviour;
    behaviour.aspect = 160;
    behaviour.screens = 3;
    ContractViewerSetup setup(behaviour);
    const std::u16string names[] = {u"Accounting department - main server", u"Warehouse scanner station 42",
                                    u"Branch office \u00E9t\u00E9 (reception desk)", u"Build farm node 7",
                                    u"Home office - living room PC", u"Conference room display"};
    std::vector<Session> sessions;
    for (const std::u16string& name : names) {
        SessionSettings settings;
        settings.host = u"127.0.0.1";
        Session session;
        // The sheet looks for the viewer by a class name made from the same name the command line
        // got, so both must use name, and the process has to be started first.
        session.process = std::make_unique<ContractViewerProcess>(ToWide(BuildViewerCommandLine(settings, name)));
        // The session is not pushed yet, so size() is its index: the second session gets the left
        // toolbar, which the shot named left picks with index 1.
        session.sheet = std::make_unique<TabSheet>(ViewerClassName(name), name, *pages,
                                                   sessions.size() == 1 ? ToolbarPlacement::Left : ToolbarPlacement::Top);
        // A missing viewer is only reported; the session is still stored, so the indices in shots
        // stay right.
        if (!session.sheet->ViewerWindow()) std::fwprintf(stderr, L"a viewer was not found\n");
        sessions.push_back(std::move(session));
    }

    struct Shot {
        const wchar_t* name;
        int session;
        int scrollBy;
    };
    const Shot shots[] = {{L"top", 0, 0}, {L"left", 1, 0}, {L"last", 5, 0}, {L"scrolled", 0, 2}};
    const wchar_t* styles[] = {L"Windows", L"Windows10", L"Glossy", L"Aqua Light Slate"};
    int failures = 0;
    for (const wchar_t* style : styles) {
        StyleManager::Instance().SetStyle(ToU16(style));
        for (const Shot& shot : shots) {
            // The dashboard took the first page, so the page number comes from the sheet, not from
            // the session's index.
            pages->SetActivePage(sessions[static_cast<std::size_t>(shot.session)].sheet->PageIndex());
            if (shot.scrollBy) pages->ScrollTabs(shot.scrollBy);
            LetPaint(host.Get());
            std::wstring file = folder + L"\\hosting-" + shot.name + L"-" + style + L".png";
            for (wchar_t& c : file) {
                if (c == L' ') c = L'_';
            }
            if (!SaveWindowPng(host.Get(), file)) {
                std::fwprintf(stderr, L"could not save %ls\n", file.c_str());
                ++failures;
            }
        }
    }
    TabSheetList::Instance().CloseAll();
    // The sheets were made on *pages, so they go before pages is reset.
    sessions.clear();
    pages.reset();
    StopUiDispatcher();
    return failures == 0 ? 0 : 1;
}
