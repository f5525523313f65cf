/*
 * Builds a shortcut in memory through the shell's link object, then has the same object save
 * itself through its second interface, IPersistFile. Each COM result in that sequence goes through
 * Check, so the first failure throws, and the ComPtr destructors release what was obtained so far.
 * The file is written only by the last call, once all the values are set.
 */
#include "app/DesktopShortcut.h"

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
// clang-format on

#include "app/ShortcutName.h"
#include "common/AppError.h"
#include "common/WinString.h"

namespace {

// Releases a COM interface once.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (pointer_) pointer_->Release();
    }
    // A copy would hold the same pointer without a reference of its own, and both destructors
    // would release it.
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return pointer_; }
    // For an empty holder only: a pointer already held is overwritten without being released.
    Interface** Out() { return &pointer_; }
    void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }

private:
    Interface* pointer_ = nullptr;
};

void Check(HRESULT result) {
    if (FAILED(result)) throw AppError(u"The shortcut could not be created.");
}

std::wstring DesktopFolder() {
    PWSTR path = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(kDesktopFolder, KF_FLAG_CREATE, nullptr, &path);
    // The text is copied out first, so the shell's buffer can be freed on success and failure
    // alike, before the throw below.
    std::wstring folder = SUCCEEDED(result) && path ? path : L"";
    ::CoTaskMemFree(path);
    if (folder.empty()) throw AppError(u"The desktop folder could not be found.");
    return folder;
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

std::wstring CreateSessionShortcut(const std::u16string& sessionName, const std::wstring& programPath,
                                   const std::wstring& folder) {
    // The name goes in quotes: one that holds a quote would break out of them.
    if (sessionName.find(u'"') != std::u16string::npos) {
        throw AppError(u"A shortcut cannot name a session whose name holds a double quote.");
    }
    const std::wstring path = (folder.empty() ? DesktopFolder() : folder) + L"\\" + ToWide(ShortcutFileName(sessionName));
    ComPtr<IShellLinkW> link;
    Check(::CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW), link.OutVoid()));
    Check(link->SetPath(programPath.c_str()));
    Check(link->SetArguments((L"\"" + ToWide(sessionName) + L"\"").c_str()));
    Check(link->SetWorkingDirectory(FolderOf(programPath).c_str()));
    // Cut to 259 characters, so a very long session name shortens the description only; the
    // arguments keep the whole name.
    Check(link->SetDescription((L"Open " + ToWide(sessionName) + L" in ZeltoVNC Manager").substr(0, MAX_PATH - 1).c_str()));
    Check(link->SetIconLocation(programPath.c_str(), 0));
    ComPtr<IPersistFile> file;
    Check(link->QueryInterface(__uuidof(IPersistFile), file.OutVoid()));
    Check(file->Save(path.c_str(), TRUE));
    return path;
}
