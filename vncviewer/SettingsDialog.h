#pragma once

// The small settings window the host opens with WM_SYSCOMMAND 1007:
// encoding, JPEG quality, view-only, scaling and resizing the remote desktop. A modeless top-level
// window of its own (no owner), so that opening it never disables the
// window of a process that embeds the viewer.

#include <windows.h>

#include <functional>
#include <string>

#include "common/WindowBase.h"

namespace viewer {

struct ViewerSettings {
    std::wstring encoding = L"Auto";  // Auto, Tight, Zrle, Hextile, Zlib, Raw
    int jpegQuality = 8;              // 0..9, -1 lossless
    bool viewOnly = false;
    bool scale = true;
    bool resizeRemote = false;        // the server's desktop takes the window's size
    bool operator==(const ViewerSettings&) const = default;
};

class SettingsDialog final : public WindowBase {
public:
    using ApplyFunction = std::function<void(const ViewerSettings&)>;

    SettingsDialog() = default;
    ~SettingsDialog() override { Close(); }

    // Shows the dialog (or brings the open one forward) beside `anchor`.
    // Throws AppError when the window cannot be made.
    void Show(HWND anchor, const ViewerSettings& current, ApplyFunction apply);
    void Close();
    HWND Window() const { return Hwnd(); }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Create(HWND anchor);
    void AddControls();
    // OK applies what the controls say; OK and Cancel hide the dialog.
    bool OnCommand(int command);
    void Hide();
    void Fill(const ViewerSettings& settings);
    ViewerSettings Read() const;

    // The controls are the dialog's children: they go with its window.
    HWND encoding_ = nullptr;
    HWND quality_ = nullptr;
    HWND viewOnly_ = nullptr;
    HWND scale_ = nullptr;
    HWND resizeRemote_ = nullptr;
    UniqueFont font_;
    ApplyFunction apply_;
};

}  // namespace viewer
