// Holds Wine's desktop for a whole test run:
//   hold_desktop <ready file>
// Wine ends its desktop process (explorer) a moment after the last program
// using the desktop ends, and the next program to need it starts a new one.
// That new explorer keeps the standard error of the program that started it,
// so when that program is a test, CTest waits on the test's output until the
// explorer ends (or the test's time-out does). Started once before the tests,
// with its output going nowhere, this program keeps the first explorer alive.
// It touches the desktop, writes the ready file and sleeps until it is killed.

#include <windows.h>

#include "common/UniqueHandle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    // Returns once the desktop's window exists, its explorer started.
    if (!::GetDesktopWindow()) return 3;
    if (!UniqueHandle(::CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)))
        return 4;
    ::Sleep(INFINITE);
    return 0;
}
