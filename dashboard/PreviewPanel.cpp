#include "dashboard/PreviewPanel.h"

#include <windowsx.h>

#include "viewer/EmbeddedWindow.h"

// A window over a previewed viewer that draws nothing and takes its mouse
// input for the window that shows the preview: buttons and the wheel go on
// to it at the same screen point, the context menu goes up by itself.
class PreviewCover : public WindowBase {
public:
    PreviewCover(HWND parent, HWND surface) : surface_(surface) {
        CreateParams params;
        params.className = L"ZeltoVNCManagerPreviewCover";
        params.style = WS_CHILD | WS_VISIBLE;
        // Transparent: the viewer beneath is not clipped by it and goes on
        // painting (the cover only takes the mouse).
        params.exStyle = WS_EX_TRANSPARENT;
        params.parent = parent;
        params.bounds = RECT{0, 0, 10, 10};
        CreateWindowFor(params);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: {
                // Nothing of ours shows here: the viewer (or, under Wine, its
                // frame drawn by the panel) is the picture.
                PAINTSTRUCT paint;
                ::BeginPaint(Hwnd(), &paint);
                ::EndPaint(Hwnd(), &paint);
                return 0;
            }
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_LBUTTONDBLCLK: {
                POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ::MapWindowPoints(Hwnd(), surface_, &at, 1);
                return ::SendMessageW(surface_, message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : message, wParam,
                                      MAKELPARAM(at.x, at.y));
            }
            case WM_MOUSEWHEEL:
            case WM_MOUSEHWHEEL:
                return ::SendMessageW(surface_, message, wParam, lParam);  // screen coordinates
            case WM_SETCURSOR:
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            default:
                return DefaultProcedure(message, wParam, lParam);
        }
    }

private:
    HWND surface_;
};

CardPreviewPanel::CardPreviewPanel(HWND parent) {
    CreateParams params;
    params.className = L"ZeltoVNCManagerPreview";
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    params.parent = parent;
    params.bounds = RECT{0, 0, 10, 10};
    // A host of a viewer window that may have another DPI awareness.
    MixedDpiHostingScope mixedDpi;
    CreateWindowFor(params);
    cover_ = std::make_unique<PreviewCover>(Hwnd(), parent);
}

CardPreviewPanel::~CardPreviewPanel() = default;

void CardPreviewPanel::RaiseCover() {
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    PlaceOwnWindow(cover_->Hwnd(), HWND_TOP, 0, 0, client.right, client.bottom, SWP_SHOWWINDOW);
}

LRESULT CardPreviewPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (frames_.HandleMessage(Hwnd(), message, wParam, lParam)) return 0;
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client{};
            ::GetClientRect(Hwnd(), &client);
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
            return 1;
        }
        case WM_SIZE:
            if (cover_) RaiseCover();
            return 0;
        default:
            return DefaultProcedure(message, wParam, lParam);
    }
}
