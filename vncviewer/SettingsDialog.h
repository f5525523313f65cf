#pragma once

// The small settings window the host opens with WM_SYSCOMMAND 1007:
// encoding, JPEG quality, view-only and scaling. A modeless top-level
// window of its own (no owner), so that opening it never disables the
// window of a process that embeds the viewer.

#include <windows.h>

#include <functional>
#include <string>

namespace viewer {

struct ViewerSettings {
    std::wstring encoding = L"Auto";  // Auto, Tight, Zrle, Hextile, Zlib, Raw
    int jpegQuality = 8;              // 0..9, -1 lossless
    bool viewOnly = false;
    bool scale = true;
    bool operator==(const ViewerSettings&) const = default;
};

class SettingsDialog {
public:
    using ApplyFunction = std::function<void(const ViewerSettings&)>;

    // Shows the dialog (or brings the open one forward) anchor `anchor`.
    void Show(HWND anchor, const ViewerSettings& current, ApplyFunction apply);
    void Close();
    HWND Window() const { return window_; }
    ~SettingsDialog() { Close(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Create(HWND anchor);
    void Fill(const ViewerSettings& settings);
    ViewerSettings Read() const;

    HWND window_ = nullptr;
    HWND encoding_ = nullptr;
    HWND quality_ = nullptr;
    HWND viewOnly_ = nullptr;
    HWND scale_ = nullptr;
    HFONT font_ = nullptr;
    ApplyFunction apply_;
};

}  // namespace viewer
