#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/UniqueHandle.h"

// Tells a window that something in the configuration file's folder changed
// (another copy of the program saved, or this one did): a thread waits on
// the folder's change notification and posts `message` to the window. Until
// the window calls Handled, further changes post nothing more, so a burst of
// changes costs one message. Without a notification (a folder that cannot
// be watched) it posts nothing.
class ConfigFolderWatch {
public:
    ConfigFolderWatch(const std::wstring& configPath, HWND window, UINT message);
    ~ConfigFolderWatch();  // ends the thread at once
    ConfigFolderWatch(const ConfigFolderWatch&) = delete;
    ConfigFolderWatch& operator=(const ConfigFolderWatch&) = delete;

    // The window took the message in: the next change posts again.
    void Handled() { posted_.store(false); }

private:
    struct ChangeNotificationTraits {
        using Handle = HANDLE;
        static Handle Null() noexcept { return INVALID_HANDLE_VALUE; }
        static bool Valid(Handle handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
        static void Close(Handle handle) noexcept { ::FindCloseChangeNotification(handle); }
    };

    void Watch();

    const HWND window_;
    const UINT message_;
    UniqueResource<ChangeNotificationTraits> change_;
    UniqueHandle stop_;
    std::atomic<bool> posted_{false};
    std::thread thread_;  // started last, once the members above exist
};
