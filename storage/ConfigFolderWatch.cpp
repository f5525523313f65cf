#include "storage/ConfigFolderWatch.h"

namespace {

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

}  // namespace

ConfigFolderWatch::ConfigFolderWatch(const std::wstring& configPath, HWND window, UINT message)
    : window_(window),
      message_(message),
      // A save writes a sibling file and moves it over the old one: names
      // change, and a file written in place changes its time and size.
      change_(::FindFirstChangeNotificationW(FolderOf(configPath).c_str(), FALSE,
                                             FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                                 FILE_NOTIFY_CHANGE_SIZE)),
      stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (change_ && stop_) thread_ = std::thread([this] { Watch(); });
}

ConfigFolderWatch::~ConfigFolderWatch() {
    if (!thread_.joinable()) return;
    ::SetEvent(stop_.Get());
    thread_.join();
}

void ConfigFolderWatch::Watch() {
    const HANDLE waits[] = {stop_.Get(), change_.Get()};
    for (;;) {
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
        if (!posted_.exchange(true)) ::PostMessageW(window_, message_, 0, 0);
        if (!::FindNextChangeNotification(change_.Get())) return;
    }
}
