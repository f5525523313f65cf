#pragma once

// Helpers of the Windows tests that build windows.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/Application.h"

// Starts the UI dispatcher and records what the exception display would
// show, for one test.
class UiTestScope {
public:
    UiTestScope() {
        StartUiDispatcher();
        SetExceptionDisplayForTesting([this](const std::u16string& text) { shownErrors.push_back(text); });
    }
    ~UiTestScope() {
        SetExceptionDisplayForTesting(nullptr);
        StopUiDispatcher();
    }
    std::vector<std::u16string> shownErrors;
};

// Runs the messages waiting on this thread (posted work included).
inline void PumpMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}
