#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "common/ErrorDisplay.h"

// The application object's services: the message loop, the exception
// display (ShowException, in common/ErrorDisplay.h), and the one way for
// other threads to hand work to the UI thread.

// A plain message box owned by `owner` (no icon, OK only).
void ShowMessage(void* owner, const std::u16string& text) noexcept;

// Asks a question with Yes and No (No the default, for questions whose Yes
// replaces or deletes something); true for Yes.
bool AskYesNo(void* owner, const std::u16string& text) noexcept;

// Asks a question with OK and Cancel (Cancel the default), and a check box
// below it that starts clear: nothing for Cancel, else whether the box was
// ticked.
std::optional<bool> AskOkCancelWithCheck(void* owner, const std::u16string& text, const std::u16string& check) noexcept;

// Tests answer the questions with a function that gets the question's text
// (true for Yes or OK), and tick a question's check box with one that gets
// the box's text (clear without one).
void SetQuestionAnswerForTesting(std::function<bool(const std::u16string&)> answer);
void SetCheckAnswerForTesting(std::function<bool(const std::u16string&)> answer);

// A key press as the whole window sees it, before the control with the
// keyboard does: shortcuts that work wherever the keyboard is.
struct KeyPress {
    unsigned key = 0;  // the virtual-key code
    bool control = false;
    bool shift = false;
    bool alt = false;
};
// The handler returns true for a key it took. An empty one removes it.
void SetKeyPreview(std::function<bool(const KeyPress&)> preview);

// Runs until WM_QUIT: ends only when GetMessageW returns 0 (it returns -1 on
// errors, which are skipped). Keys first go to the key preview, then the
// dialog keys (Tab, Enter, Escape) work in every window as in a dialog.
// Returns the quit code.
int RunMessageLoop();
// One message (a MSG) as the loop handles it: tests run the loop's steps.
struct tagMSG;
void HandleLoopMessage(tagMSG& message);

// Creates the UI thread's dispatcher; call once on the UI thread at start.
void StartUiDispatcher();
void StopUiDispatcher();

// Runs `work` on the UI thread, in posting order; callable from any thread.
// Work posted before StartUiDispatcher or after StopUiDispatcher is dropped.
void PostToUiThread(std::function<void()> work);
