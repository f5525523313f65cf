// Shows the session editor and the master-password dialog in several styles
// and saves a screenshot of each as a PNG, for looking at them:
//
//     dialog_gallery.exe <folder>
//
// Writes <folder>\<style>-<dialog>.png. Needs a display (Xvfb under Wine).

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/WinString.h"
#include "dashboard/uAddCard.h"
#include "storage/DlgPasswordBox.h"
#include "ui/Application.h"
#include "ui/GdiPlus.h"
#include "tools/PngFile.h"
#include "ui/Handles.h"
#include "ui/StyleManager.h"

namespace {

// Lets the window paint itself: runs the waiting messages a few times with
// short pauses, so the display has caught up when the screen is read.
void LetPaint(HWND window) {
    for (int round = 0; round < 8; ++round) {
        ::RedrawWindow(window, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(60);
    }
}

// Runs the waiting messages without asking for any repaint: what the window
// shows then is what the user would see after an action.
void LetSettle() {
    for (int round = 0; round < 8; ++round) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(60);
    }
}

// Copies the window, frame included, from the screen and saves it.
bool SaveWindowPng(HWND window, const std::wstring& path) {
    RECT frame;
    ::GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    std::uint32_t* bits = nullptr;
    UniqueBitmap shot = CreatePixelBitmap(width, height, &bits);
    MemoryDc dc;
    WindowDc screen(nullptr);
    if (!shot || !dc.Get() || !screen.Get()) return false;
    {
        SelectInDc select(dc.Get(), shot.Get());
        ::BitBlt(dc.Get(), 0, 0, width, height, screen.Get(), frame.left, frame.top, SRCCOPY);
        ::GdiFlush();
    }
    Gdiplus::Bitmap image(width, height, width * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(bits));
    return SaveAsPng(image, path);
}

SessionSettings RepeaterSession() {
    SessionSettings s;
    s.name = u"Branch office \u00E9t\u00E9";
    s.host = u"old-host.example:5901";
    s.repeater = u"repeater.example.org:5500";
    s.idNumber = u"ID:123456789";
    s.useRepeater = true;
    s.encryptionPlugin = u"SecureVNCPlugin64.dsm";
    s.useEncryption = true;
    s.user = u"administrator";
    s.password = u"secret";
    s.encoder = u"Tight";
    s.viewOnly = true;
    s.cursorType = 2;
    s.alternativeKeybaord = true;
    s.notification = u"Support is connecting";
    return s;
}

struct Shot {
    const wchar_t* name;
    std::function<std::unique_ptr<Form>()> make;
    // An action on the shown dialog, pictured as it repaints itself after it.
    std::function<void(Form&)> afterShown = nullptr;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: dialog_gallery <folder>\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    ::CreateDirectoryW(folder.c_str(), nullptr);
    GdiPlusSession gdiPlus;
    if (!gdiPlus.Started()) {
        std::fwprintf(stderr, L"GDI+ did not start\n");
        return 1;
    }
    StartUiDispatcher();

    SessionSettings stored = RepeaterSession();
    SessionSettings storedDirect = RepeaterSession();
    storedDirect.useRepeater = false;
    const Shot shots[] = {
        {L"editor-direct", [] { return std::make_unique<TAddCard>(nullptr, u""); }},
        {L"editor-repeater",
         [&stored] {
             auto editor = std::make_unique<TAddCard>(nullptr, u"");
             editor->LoadFrom(&stored);
             return editor;
         }},
        {L"editor-switched-to-repeater", [] { return std::make_unique<TAddCard>(nullptr, u""); },
         [](Form& form) { dynamic_cast<TAddCard&>(form).rbRepeater->Click(); }},
        {L"editor-switched-back-to-direct", [] { return std::make_unique<TAddCard>(nullptr, u""); },
         [](Form& form) {
             auto& editor = dynamic_cast<TAddCard&>(form);
             editor.rbRepeater->Click();
             LetSettle();
             editor.rbDirect->Click();
         }},
        {L"editor-locked-name",
         [&storedDirect] {
             auto editor = std::make_unique<TAddCard>(nullptr, u"");
             editor->LoadFrom(&storedDirect);
             return editor;
         }},
        {L"editor-bad-name",
         [] {
             auto editor = std::make_unique<TAddCard>(nullptr, u"");
             editor->CustomName->SetText(u"Office [2]");
             editor->HostPort->SetText(u"192.168.1.20");
             editor->Save->Click();  // refused: the message shows under the name
             return editor;
         }},
        {L"editor-repeater-bad-name",
         [] {
             auto editor = std::make_unique<TAddCard>(nullptr, u"");
             editor->CustomName->SetText(u"Tab\there");
             editor->rbRepeater->Click();
             editor->UseEncryption->Click();
             editor->Save->Click();  // the longest reason, in the fullest layout
             return editor;
         }},
        {L"password-change",
         [] {
             auto dialog = std::make_unique<TPasswordDialog>(nullptr, pmChange);
             dialog->EditOldPass->SetText(u"old");
             return dialog;
         }},
        {L"password-set", [] { return std::make_unique<TPasswordDialog>(nullptr, pmSet); }},
        {L"password-enter", [] { return std::make_unique<TPasswordDialog>(nullptr, pmEnter); }},
    };
    const wchar_t* styles[] = {L"Windows",      L"Aqua Light Slate", L"Glossy",
                               L"Tablet Light", L"Windows10",        L"Windows10 Blue", L"Windows10 SlateGray"};

    int failures = 0;
    for (const wchar_t* style : styles) {
        StyleManager::Instance().SetStyle(ToU16(style));
        for (const Shot& shot : shots) {
            std::unique_ptr<Form> form = shot.make();
            form->Relayout();
            // Away from the pointer (Xvfb keeps it in the middle of the
            // screen), so that no tooltip covers the picture.
            ::SetWindowPos(form->Hwnd(), nullptr, 8, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            ::ShowWindow(form->Hwnd(), SW_SHOW);
            ::SetForegroundWindow(form->Hwnd());
            LetPaint(form->Hwnd());
            if (shot.afterShown) {
                shot.afterShown(*form);
                LetSettle();
            }
            std::wstring file = style;
            for (wchar_t& c : file) {
                if (c == L' ') c = L'_';
            }
            const std::wstring path = folder + L"\\" + file + L"-" + shot.name + L".png";
            if (SaveWindowPng(form->Hwnd(), path)) {
                std::fwprintf(stdout, L"saved %ls\n", path.c_str());
            } else {
                std::fwprintf(stderr, L"could not save %ls\n", path.c_str());
                ++failures;
            }
            ::ShowWindow(form->Hwnd(), SW_HIDE);
        }
    }
    StopUiDispatcher();
    return failures == 0 ? 0 : 1;
}
