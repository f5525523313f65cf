#include "ui/PageControl.h"

#include <windowsx.h>

#include "common/WinString.h"
#include "ui/Dpi.h"
#include "ui/StyleManager.h"

namespace {

constexpr wchar_t kPageControlClass[] = L"ZeltoVNCManagerPageControl";

}  // namespace

PageControl::PageControl(HWND parent) {
    dpi_ = DpiOf(parent);
    CreateParams params;
    params.className = kPageControlClass;
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    params.parent = parent;
    params.bounds = RECT{0, 0, 100, 100};
    CreateWindowFor(params);
    SetDpi(dpi_);
    styleSubscription_ = StyleSubscription([this] { ::InvalidateRect(Hwnd(), nullptr, FALSE); });
}

PageControl::~PageControl() = default;

void PageControl::SetDpi(unsigned dpi) {
    dpi_ = dpi;
    font_.Reset(::CreateFontW(-ScaleForDpi(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              L"Tahoma"));
    LayoutPages();
}

int PageControl::AddPage(std::u16string caption, HWND page) {
    ::SetParent(page, Hwnd());
    pages_.push_back(PageEntry{std::move(caption), page, true});
    const int index = PageCount() - 1;
    if (active_ < 0) active_ = index;
    LayoutPages();
    return index;
}

void PageControl::SetTabVisible(int index, bool visible) {
    pages_[static_cast<std::size_t>(index)].visible = visible;
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

void PageControl::SetActivePage(int index) {
    if (index < 0 || index >= PageCount()) return;
    active_ = index;
    LayoutPages();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

void PageControl::SelectByUser(int index) {
    if (index == active_ || index < 0 || index >= PageCount()) return;
    if (onChanging && !onChanging()) return;
    SetActivePage(index);
    if (onChange) onChange();
}

Rect PageControl::TabRect(int position) const {
    const int width = ScaleForDpi(kTabWidth, dpi_);
    return Rect::FromSize(position * width, 0, width, ScaleForDpi(kTabHeight, dpi_));
}

Rect PageControl::PageRect() const {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    return Rect{0, ScaleForDpi(kTabHeight, dpi_) + ScaleForDpi(2, dpi_), client.right, client.bottom};
}

int PageControl::PageAtVisiblePosition(int position) const {
    int seen = 0;
    for (int i = 0; i < PageCount(); ++i) {
        if (!pages_[static_cast<std::size_t>(i)].visible) continue;
        if (seen++ == position) return i;
    }
    return -1;
}

int PageControl::VisiblePositionAt(Point point) const {
    int position = 0;
    for (const PageEntry& page : pages_) {
        if (!page.visible) continue;
        if (TabRect(position).Contains(point)) return position;
        ++position;
    }
    return -1;
}

void PageControl::LayoutPages() {
    const Rect area = PageRect();
    for (int i = 0; i < PageCount(); ++i) {
        HWND page = Page(i);
        if (i == active_) {
            ::SetWindowPos(page, nullptr, area.left, area.top, area.Width(), area.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        } else {
            ::ShowWindow(page, SW_HIDE);
        }
    }
}

void PageControl::Paint(HDC dc, const RECT& client) {
    const Palette& palette = StyleManager::Instance().Active();
    UniqueBrush strip(::CreateSolidBrush(palette.tabStrip.Ref()));
    ::FillRect(dc, &client, strip.Get());
    const Rect page = PageRect();
    UniqueBrush line(::CreateSolidBrush(palette.accent.Ref()));
    const RECT separator{0, page.top - ScaleForDpi(2, dpi_), client.right, page.top};
    ::FillRect(dc, &separator, line.Get());

    SelectInDc selectFont(dc, font_.Get());
    ::SetBkMode(dc, TRANSPARENT);
    int position = 0;
    for (int i = 0; i < PageCount(); ++i) {
        const PageEntry& entry = pages_[static_cast<std::size_t>(i)];
        if (!entry.visible) continue;
        const Rect tab = TabRect(position++);
        const bool active = i == active_;
        if (onDrawTab) {
            onDrawTab(dc, i, tab, active);
            continue;
        }
        UniqueBrush fill(::CreateSolidBrush((active ? palette.accent : palette.tab).Ref()));
        const RECT r{tab.left, tab.top, tab.right - ScaleForDpi(1, dpi_), tab.bottom};
        ::FillRect(dc, &r, fill.Get());
        ::SetTextColor(dc, (active ? palette.accentText : palette.tabText).Ref());
        RECT text = r;
        const std::wstring caption = ToWide(entry.caption);
        ::DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}

LRESULT PageControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            LayoutPages();
            ::InvalidateRect(Hwnd(), nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(Hwnd(), &paint);
            RECT client;
            ::GetClientRect(Hwnd(), &client);
            {
                BufferedPaint buffer(dc, paint.rcPaint);
                Paint(buffer.Dc(), client);
            }
            ::EndPaint(Hwnd(), &paint);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            const Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const int position = VisiblePositionAt(point);
            if (position < 0) return 0;
            if (message == WM_LBUTTONDOWN) SelectByUser(PageAtVisiblePosition(position));
            if (onMouseDown) onMouseDown(position, point, message == WM_RBUTTONDOWN);
            return 0;
        }
        default:
            break;
    }
    return DefaultProcedure(message, wParam, lParam);
}
