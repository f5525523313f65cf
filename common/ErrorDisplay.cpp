/*
 * Turns a caught exception into UTF-16 text and offers it to the test display first, then to a
 * message box. The display and the title live in function-local statics without a lock, so set
 * them before other threads report errors.
 */
#include "common/ErrorDisplay.h"

#include <windows.h>

#include "common/AppError.h"
#include "common/Utf.h"
#include "common/WinString.h"

namespace {

std::function<void(const std::u16string&)>& TestDisplay() {
    static std::function<void(const std::u16string&)> display;
    return display;
}

std::wstring& ProgramTitle() {
    static std::wstring title = L"ZeltoVNC Manager";
    return title;
}

}  // namespace

void SetProgramTitle(std::wstring title) { ProgramTitle() = std::move(title); }

void SetExceptionDisplayForTesting(std::function<void(const std::u16string&)> display) {
    TestDisplay() = std::move(display);
}

bool ShowInTestDisplay(const std::u16string& text) noexcept {
    if (!TestDisplay()) return false;
    // An exception leaving a noexcept function would end the program, so one from the display is
    // dropped and the text still counts as taken.
    try {
        TestDisplay()(text);
    } catch (...) {
    }
    return true;
}

void ShowException(const std::exception& error) noexcept {
    try {
        std::u16string text;
        if (const auto* appError = dynamic_cast<const AppError*>(&error)) {
            text = appError->Message();
        } else {
            text = Utf8ToUtf16(error.what());
        }
        if (ShowInTestDisplay(text)) return;
        HWND owner = ::GetActiveWindow();
        ::MessageBoxW(owner, WidePtr(text), ProgramTitle().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
    } catch (...) {
        ::MessageBoxW(nullptr, L"", ProgramTitle().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
    }
}
