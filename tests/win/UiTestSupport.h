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

// Runs this thread's messages for a while as the program's message loop
// does (its key preview and dialog keys included): real input (SendInput)
// reaches its window, of this process or another, through the window system.
inline void PumpMessagesFor(DWORD milliseconds) {
    const ULONGLONG end = ::GetTickCount64() + milliseconds;
    while (::GetTickCount64() < end) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) HandleLoopMessage(message);
    }
}

// Presses the keys in order and lets them go in reverse, as one chord
// ({VK_CONTROL, VK_MENU, VK_HOME}), through the system's input queue.
inline void PressChord(const std::vector<WORD>& keys) {
    const auto extended = [](WORD key) {
        switch (key) {
            case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_RIGHT: case VK_UP:
            case VK_DOWN: case VK_INSERT: case VK_DELETE:
                return true;
            default:
                return false;
        }
    };
    std::vector<INPUT> inputs;
    const auto add = [&](WORD key, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended(key) ? KEYEVENTF_EXTENDEDKEY : 0);
        inputs.push_back(input);
    };
    for (WORD key : keys) add(key, false);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) add(*key, true);
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Moves the pointer to a screen point and clicks there (or turns the wheel
// one notch), through the system's input queue.
enum class MouseAction { LeftClick, RightClick, WheelDown };
inline void MouseAt(POINT screen, MouseAction action) {
    ::SetCursorPos(screen.x, screen.y);
    std::vector<INPUT> inputs;
    const auto add = [&](DWORD flags, DWORD data = 0) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        input.mi.mouseData = data;
        inputs.push_back(input);
    };
    switch (action) {
        case MouseAction::LeftClick:
            add(MOUSEEVENTF_LEFTDOWN);
            add(MOUSEEVENTF_LEFTUP);
            break;
        case MouseAction::RightClick:
            add(MOUSEEVENTF_RIGHTDOWN);
            add(MOUSEEVENTF_RIGHTUP);
            break;
        case MouseAction::WheelDown:
            add(MOUSEEVENTF_WHEEL, static_cast<DWORD>(-WHEEL_DELTA));
            break;
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The centre of a window, in screen coordinates.
inline POINT CentreOf(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
