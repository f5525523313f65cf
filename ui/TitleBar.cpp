/*
 * Draws and runs a custom caption strip inside a form's client area. HandleMessage is the entry:
 * WM_NCCALCSIZE extends the client area over the native caption, WM_NCHITTEST tells Windows which
 * points drag or resize, and mouse messages go through OnPointer to StepTitleButtons. The
 * resulting state is kept in buttons_, which Paint reads through LookOf to choose fills and glyph
 * colours. Rectangles are computed from the form's current size and DPI at each use, so hit
 * testing and painting agree without a cached layout.
 */
#include "ui/TitleBar.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/Artwork.h"
#include "ui/Dpi.h"
#include "ui/Form.h"
#include "ui/GdiPaint.h"
#include "ui/Handles.h"
#include "ui/Palette.h"

namespace {

// The title bar's own colours, the same in every style.
constexpr Color kTitleBackground = Rgb(255, 255, 255);
constexpr Color kTitleText = Rgb(1, 1, 1);
constexpr Color kTitleTextInactive = Rgb(153, 153, 153);
constexpr Color kTitleButtonHover = Rgb(244, 244, 244);
constexpr Color kTitleButtonPressed = Rgb(234, 234, 234);
// The close button lights red, as Windows' own does, with a white glyph.
constexpr Color kCloseButtonHover = Rgb(0xC4, 0x2B, 0x1C);
constexpr Color kCloseButtonPressed = Rgb(0xC9, 0x40, 0x32);
constexpr Color kCloseGlyphLit = Rgb(255, 255, 255);
constexpr TitleBarButton kTitleButtons[] = {TitleBarButton::Menu, TitleBarButton::Minimize, TitleBarButton::Maximize,
                                            TitleBarButton::Close};

void Line(HDC dc, int x1, int y1, int x2, int y2) {
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
}

Size ClientSize(HWND window) {
    RECT client;
    ::GetClientRect(window, &client);
    return Size{client.right, client.bottom};
}

}  // namespace

TitleBar::TitleBar(Form& form, std::wstring caption, int heightAt96, int buttonWidthAt96, Rect menuButton)
    : form_(form),
      caption_(std::move(caption)),
      heightAt96_(heightAt96),
      buttonWidthAt96_(buttonWidthAt96),
      menuButton_(menuButton) {}

int TitleBar::Height() const { return form_.Scale(heightAt96_); }

TitleBarMetrics TitleBar::Metrics() const {
    TitleBarMetrics m;
    m.captionHeight = Height();
    m.buttonWidth = form_.Scale(buttonWidthAt96_);
    m.resizeBorder = form_.Scale(6);
    // The same rectangle ButtonRect gives for the menu button. Hit testing answers HTCLIENT there;
    // as HTCAPTION a press would start a window drag and not reach OnPointer.
    m.reserved = Scaled(menuButton_, form_.Dpi());
    m.maximized = ::IsZoomed(form_.Hwnd()) != FALSE;
    return m;
}

Rect TitleBar::ButtonRect(TitleBarButton button) const {
    const Size size = ClientSize(form_.Hwnd());
    switch (button) {
        case TitleBarButton::Menu: return Scaled(menuButton_, form_.Dpi());
        case TitleBarButton::Minimize: return MinimizeButtonRect(size, Metrics());
        case TitleBarButton::Maximize: return MaximizeButtonRect(size, Metrics());
        case TitleBarButton::Close: return CloseButtonRect(size, Metrics());
        case TitleBarButton::None: break;
    }
    return {};
}

TitleBarButton TitleBar::ButtonAt(Point point) const {
    for (TitleBarButton button : kTitleButtons) {
        if (ButtonRect(button).Contains(point)) return button;
    }
    return TitleBarButton::None;
}

void TitleBar::Invalidate() {
    // Painted whole in WM_PAINT, through a buffer: no erase before it.
    const RECT bar{0, 0, ClientSize(form_.Hwnd()).width, Height()};
    ::InvalidateRect(form_.Hwnd(), &bar, FALSE);
}

// Feeds one pointer event through the button state machine and carries out what the step asks for.
// Leave and CaptureLost come with a dummy point, which could fall on a button, so they get None
// without a hit test.
void TitleBar::OnPointer(PointerEvent event, Point point) {
    const TitleBarButton under =
        event == PointerEvent::Leave || event == PointerEvent::CaptureLost ? TitleBarButton::None : ButtonAt(point);
    const TitleButtonsStep step = StepTitleButtons(buttons_, event, under);
    // Stored before the capture calls because ReleaseCapture sends WM_CAPTURECHANGED at once,
    // which re-enters OnPointer; it must find the press already cleared.
    buttons_ = step.next;
    const HWND window = form_.Hwnd();
    if (step.takeCapture) ::SetCapture(window);
    if (step.releaseCapture && ::GetCapture() == window) ::ReleaseCapture();
    if (step.repaint) Invalidate();
    // Runs last, so the handler finds the press finished and the capture released, and this method
    // uses no member after it returns.
    if (step.clicked != TitleBarButton::None && onClick) onClick(step.clicked);
}

LRESULT TitleBar::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
    // The client area reaches over the caption; the other borders stay as
    // Windows draws them. (Both forms of the message carry the proposed
    // rectangle first.)
    const HWND window = form_.Hwnd();
    RECT& proposed = wParam ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : *reinterpret_cast<RECT*>(lParam);
    const LONG top = proposed.top;
    ::DefWindowProcW(window, WM_NCCALCSIZE, wParam, lParam);
    // DefWindowProcW has moved the top below the native caption; putting the old value back gives
    // that height to the client area, while the left, right and bottom insets stay.
    proposed.top = top;
    if (::IsZoomed(window)) {
        // A maximised window hangs over the monitor's edge by its frame, so without this the top
        // of the strip would be cut off.
        proposed.top += ::GetSystemMetricsForDpi(SM_CYFRAME, form_.Dpi()) +
                        ::GetSystemMetricsForDpi(SM_CXPADDEDBORDER, form_.Dpi());
    }
    return 0;
}

LRESULT TitleBar::OnNcHitTest(WPARAM wParam, LPARAM lParam) {
    const HWND window = form_.Hwnd();
    const LRESULT native = ::DefWindowProcW(window, WM_NCHITTEST, wParam, lParam);
    // The native left, right and bottom borders are answered here, which is why only the top edge
    // and its corners are mapped below.
    if (native != HTCLIENT) return native;
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(window, &p);
    switch (HitTestTitleBar(ClientSize(window), Point{p.x, p.y}, Metrics())) {
        case TitleBarPart::Caption: return HTCAPTION;
        case TitleBarPart::TopEdge: return HTTOP;
        case TitleBarPart::TopLeftCorner: return HTTOPLEFT;
        case TitleBarPart::TopRightCorner: return HTTOPRIGHT;
        default: return HTCLIENT;  // the buttons are ours to press
    }
}

void TitleBar::OnPaint() {
    const HWND window = form_.Hwnd();
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    RECT client;
    ::GetClientRect(window, &client);
    const RECT bar{0, 0, client.right, std::min<LONG>(client.bottom, Height())};
    RECT dirty;
    // Painting is skipped when the update rectangle misses the strip. BeginPaint and EndPaint run
    // either way, since an update region left standing makes Windows send WM_PAINT again.
    if (::IntersectRect(&dirty, &bar, &paint.rcPaint)) {
        BufferedPaint buffer(dc, bar);
        Paint(buffer.Dc(), client);
    }
    ::EndPaint(window, &paint);
}

bool TitleBar::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const auto pointAt = [lParam] { return Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; };
    switch (message) {
        case WM_NCCALCSIZE: result = OnNcCalcSize(wParam, lParam); return true;
        case WM_NCHITTEST: result = OnNcHitTest(wParam, lParam); return true;
        case WM_NCACTIVATE:
            active_ = wParam != FALSE;
            Invalidate();
            // -1: Windows must not paint a caption of its own over ours.
            result = ::DefWindowProcW(form_.Hwnd(), message, wParam, -1);
            return true;
        case WM_MOUSEMOVE:
            // TME_LEAVE is one-shot: the request ends once WM_MOUSELEAVE is posted, so that case
            // clears the flag and the next move asks again.
            if (!trackingMouse_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, form_.Hwnd(), 0};
                trackingMouse_ = ::TrackMouseEvent(&track) != FALSE;
            }
            OnPointer(PointerEvent::Move, pointAt());
            break;
        case WM_MOUSELEAVE:
            trackingMouse_ = false;
            OnPointer(PointerEvent::Leave, Point{});
            break;
        case WM_LBUTTONDOWN: OnPointer(PointerEvent::Down, pointAt()); break;
        case WM_LBUTTONUP: OnPointer(PointerEvent::Up, pointAt()); break;
        case WM_CAPTURECHANGED:
            // lParam is the window gaining the capture. Setting it again on this same window is no
            // loss and must not cancel the press.
            if (reinterpret_cast<HWND>(lParam) != form_.Hwnd()) OnPointer(PointerEvent::CaptureLost, Point{});
            break;
        case WM_PAINT: OnPaint(); break;
        default: return false;
    }
    result = 0;
    return true;
}

// Paints background, button fills, glyphs and caption in that order, each over the one before.
// Callers may pass a buffer or another DC, so all drawing goes to dc.
void TitleBar::Paint(HDC dc, const RECT& client) {
    const Rect bar{0, 0, client.right, Height()};
    FillSolid(dc, bar, kTitleBackground);
    const Color text = active_ ? kTitleText : kTitleTextInactive;

    // Indexed by the enum value, None at 0 to Close at 4; a further button needs a larger array.
    Color glyphOf[5] = {text, text, text, text, text};  // by TitleBarButton
    for (TitleBarButton button : kTitleButtons) {
        const TitleButtonLook look = LookOf(buttons_, button);
        if (look == TitleButtonLook::Normal) continue;
        const bool close = button == TitleBarButton::Close;
        const bool pressed = look == TitleButtonLook::Pressed;
        FillSolid(dc, ButtonRect(button),
                  close ? (pressed ? kCloseButtonPressed : kCloseButtonHover)
                        : (pressed ? kTitleButtonPressed : kTitleButtonHover));
        if (close) glyphOf[static_cast<int>(button)] = kCloseGlyphLit;
    }
    const Rect menu = ButtonRect(TitleBarButton::Menu);
    const Color menuGlyph = glyphOf[static_cast<int>(TitleBarButton::Menu)];
    DrawArtwork(dc, Artwork::MenuButton, RECT{menu.left, menu.top, menu.right, menu.bottom},
                ArtworkColors{menuGlyph.Ref(), menuGlyph.Ref(), menuGlyph.Ref()});

    // The caption buttons' glyphs: thin lines, 10 pixels at 96 DPI.
    SelectInDc selectBrush(dc, ::GetStockObject(NULL_BRUSH));
    const int glyph = form_.Scale(10);
    const int two = form_.Scale(2);
    const auto centre = [](const Rect& r) { return Point{r.left + r.Width() / 2, r.top + r.Height() / 2}; };
    const auto pen = [&](TitleBarButton button) {
        return UniquePen(::CreatePen(PS_SOLID, std::max(1, form_.Scale(1)), glyphOf[static_cast<int>(button)].Ref()));
    };
    {
        // Declared before selectPen so that it is destroyed after it: GDI does not delete a pen
        // that is still selected into a DC.
        UniquePen minPen = pen(TitleBarButton::Minimize);
        SelectInDc selectPen(dc, minPen.Get());
        const Point min = centre(ButtonRect(TitleBarButton::Minimize));
        Line(dc, min.x - glyph / 2, min.y, min.x + glyph / 2, min.y);
    }
    {
        UniquePen maxPen = pen(TitleBarButton::Maximize);
        SelectInDc selectPen(dc, maxPen.Get());
        const Point max = centre(ButtonRect(TitleBarButton::Maximize));
        if (::IsZoomed(form_.Hwnd())) {
            // Restore glyph at 96 DPI, with glyph 10, two 2 and s 8: the front square runs from
            // (-5, -3) to (3, 5) around the centre, and the two lines trace the top and right
            // sides of one behind it, from (-3, -5) over (5, -5) to (5, 3).
            const int s = glyph - two;
            ::Rectangle(dc, max.x - glyph / 2, max.y - glyph / 2 + two, max.x - glyph / 2 + s,
                        max.y - glyph / 2 + two + s);
            Line(dc, max.x - glyph / 2 + two, max.y - glyph / 2, max.x + glyph / 2, max.y - glyph / 2);
            Line(dc, max.x + glyph / 2, max.y - glyph / 2, max.x + glyph / 2, max.y + glyph / 2 - two);
        } else {
            ::Rectangle(dc, max.x - glyph / 2, max.y - glyph / 2, max.x + glyph / 2, max.y + glyph / 2);
        }
    }
    {
        UniquePen closePen = pen(TitleBarButton::Close);
        SelectInDc selectPen(dc, closePen.Get());
        const Point close = centre(ButtonRect(TitleBarButton::Close));
        // The extra 1 makes up for the end point LineTo omits: at 96 DPI both diagonals cover -5
        // to 5 around the centre, so the cross is symmetric.
        Line(dc, close.x - glyph / 2, close.y - glyph / 2, close.x + glyph / 2 + 1, close.y + glyph / 2 + 1);
        Line(dc, close.x + glyph / 2, close.y - glyph / 2, close.x - glyph / 2 - 1, close.y + glyph / 2 + 1);
    }

    SelectInDc font(dc, form_.FontFor(FontSpec{L"Segoe UI", 12, false}));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, text.Ref());
    // The caption is centred on the whole strip, not on the space left between the buttons.
    RECT caption{bar.left, bar.top, bar.right, bar.bottom};
    ::DrawTextW(dc, caption_.c_str(), -1, &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
