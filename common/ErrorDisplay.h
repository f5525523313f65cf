#pragma once

// How an exception that reaches the top of a handler is shown to the user,
// in both programs: an AppError's text, or another exception's description,
// in a message box titled with the program's name.

#include <exception>
#include <functional>
#include <string>

// Shows the error. Never throws.
void ShowException(const std::exception& error) noexcept;

// The title of the error boxes; the manager's name unless the program
// names itself at start.
void SetProgramTitle(std::wstring title);

// Tests replace the message boxes (errors and plain messages) with a
// function that records the text; an empty function restores them.
void SetExceptionDisplayForTesting(std::function<void(const std::u16string&)> display);
// True when a test display is set and took `text`.
bool ShowInTestDisplay(const std::u16string& text) noexcept;
