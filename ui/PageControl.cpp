/*
 * A tabbed page control: a strip of tabs above child windows, of which the active one is shown.
 * Changes to pages, captions' font or size go through the same path: MeasureTabs sets the widths,
 * ArrangeStrip turns those of visible pages into rectangles, ScrollActiveIntoView adjusts
 * firstShown_, and LayoutPages places the windows. Mouse, keyboard and program switches meet in
 * Activate, which runs the callbacks. Two numberings exist side by side: page indexes count hidden
 * pages too, tab positions count visible ones only, and the two must be converted before use.
 */
#include "ui/PageControl.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/TabStripLayout.h"
#include "common/WinString.h"
#include "ui/Artwork.h"
#include "ui/Dpi.h"
#include "ui/PaintHelpers.h"
#include "ui/StyleManager.h"

namespace {

constexpr wchar_t kPageControlClass[] = L"ZeltoVNCManagerPageControl";

// The next visible page from `active` in `step` direction, wrapping round;
// -1 when there is none other.
int NextVisiblePage(const std::vector<bool>& visible, int active, int step) {
    const int count = static_cast<int>(visible.size());
    if (count == 0) return -1;
    // With no active page the start is chosen so that the first step lands on an end: of 3 pages,
    // forward gives (-1 + 1 + 3) % 3 = 0 and backward (0 - 1 + 3) % 3 = 2.
    int index = active < 0 ? (step > 0 ? -1 : 0) : active;
    for (int tried = 0; tried < count; ++tried) {
        index = (index + step + count) % count;
        // Coming back to the active page means that no other one is visible.
        if (visible[static_cast<std::size_t>(index)]) return index == active ? -1 : index;
    }
    return -1;
}

}  // namespace

PageControl::PageControl(HWND parent) {
    dpi_ = DpiOf(parent);
    CreateParams params;
    params.className = kPageControlClass;
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP;
    params.parent = parent;
    params.bounds = RECT{0, 0, 100, 100};
    CreateWindowFor(params);
    SetDpi(dpi_);
    // A style changes colours but not tab widths, so repainting is enough.
    styleSubscription_ = StyleSubscription([this] { ::InvalidateRect(Hwnd(), nullptr, FALSE); });
}

PageControl::~PageControl() = default;

// The new font must exist before MeasureTabs, which takes the caption widths from it. A page's
// height depends on the scaled strip height, so the pages are laid out again as well.
void PageControl::SetDpi(unsigned dpi) {
    dpi_ = dpi;
    // A negative height asks for the character height without internal leading: 11 at 144 DPI
    // becomes -17.
    font_.Reset(::CreateFontW(-ScaleForDpi(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              L"Tahoma"));
    MeasureTabs();
    LayoutPages();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

int PageControl::MarkSize() const { return ScaleForDpi(kMarkSize, dpi_); }

int PageControl::AddPage(std::u16string caption, HWND page, bool withMark) {
    ::SetParent(page, Hwnd());
    pages_.push_back(PageEntry{std::move(caption), page, true, withMark, 0});
    const int index = PageCount() - 1;
    // The first page becomes active without any callback, unlike a switch through Activate.
    if (active_ < 0) active_ = index;
    MeasureTabs();
    LayoutPages();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
    return index;
}

// Takes the page out of the list; its window is neither destroyed nor given another parent here.
void PageControl::RemovePage(HWND page) {
    const int index = IndexOfPage(page);
    if (index < 0) return;
    // Done while the page is still in the list, so that its index is valid in Activate and in the
    // callbacks.
    SetTabVisible(index, false);  // moves away from it when it is active
    pages_.erase(pages_.begin() + index);
    // Still the active one when no visible neighbour took over; then no page is active.
    if (active_ == index) {
        active_ = -1;
    } else if (active_ > index) {
        // Pages behind the removed one move down by one: with page 2 active, removing page 0 makes
        // it page 1.
        --active_;
    }
    ArrangeStrip();
    LayoutPages();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

int PageControl::IndexOfPage(HWND page) const {
    for (int i = 0; i < PageCount(); ++i) {
        if (pages_[static_cast<std::size_t>(i)].window == page) return i;
    }
    return -1;
}

// Showing a tab does not activate it. Hiding the active one hands over to a neighbour as a program
// switch, which onChanging cannot refuse.
void PageControl::SetTabVisible(int index, bool visible) {
    if (index < 0 || index >= PageCount()) return;
    PageEntry& entry = pages_[static_cast<std::size_t>(index)];
    if (entry.visible == visible) return;
    if (!visible && index == active_) {
        // The neighbour to the right, else to the left, as the standard control does.
        int next = -1;
        for (int i = index + 1; i < PageCount() && next < 0; ++i) {
            if (pages_[static_cast<std::size_t>(i)].visible) next = i;
        }
        for (int i = index - 1; i >= 0 && next < 0; --i) {
            if (pages_[static_cast<std::size_t>(i)].visible) next = i;
        }
        // Hidden before the switch, because ScrollActiveIntoView counts visible pages to find the
        // new tab's position.
        entry.visible = false;
        if (next >= 0) Activate(next, false);
    }
    entry.visible = visible;
    ArrangeStrip();
    ScrollActiveIntoView();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

void PageControl::SetActivePage(int index) {
    if (index < 0 || index >= PageCount()) return;
    // Selecting the active page again only restores its scroll position and layout; no callback
    // runs.
    if (index == active_) {
        ScrollActiveIntoView();
        LayoutPages();
        ::InvalidateRect(Hwnd(), nullptr, FALSE);
        return;
    }
    Activate(index, false);
}

void PageControl::SetTabAttention(int index, bool attention) {
    if (index < 0 || index >= PageCount()) return;
    // The active page never carries the mark: asking for it there clears it instead, and Activate
    // clears it on entry.
    attention = attention && index != active_;
    PageEntry& entry = pages_[static_cast<std::size_t>(index)];
    if (entry.attention == attention) return;
    entry.attention = attention;
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

void PageControl::PaintAttention(HDC dc, const RECT& tab) const {
    const RECT bar{tab.left, tab.top, tab.right, tab.top + ScaleForDpi(4, dpi_)};
    // Drawn along the tab's top edge, over the content already there.
    FillSolid(dc, bar, kAttentionColor);
}

void PageControl::SelectByUser(int index) {
    // A click on the active tab is no change, so the owner is not asked or told.
    if (index == active_ || index < 0 || index >= PageCount()) return;
    Activate(index, true);
}

// The one place where a switch happens; callers pass a valid index. A user's switch can be refused
// by onChanging before anything has changed, while a program's switch is only announced. The
// closing callback runs last, so the owner finds the new page active, placed and shown.
void PageControl::Activate(int index, bool byUser) {
    if (byUser) {
        if (onChanging && !onChanging()) return;
    } else if (onProgramChanging) {
        onProgramChanging();
    }
    active_ = index;
    pages_[static_cast<std::size_t>(index)].attention = false;  // entered
    ScrollActiveIntoView();
    LayoutPages();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
    if (byUser) {
        if (onChange) onChange();
    } else if (onProgramChange) {
        onProgramChange();
    }
}

// Ctrl+Tab and Ctrl+Page Down go forward, Ctrl+Shift+Tab and Ctrl+Page Up back. Page keys with
// Shift are left to others.
bool PageControl::HandleSwitchKey(UINT virtualKey, bool control, bool shift) {
    if (!control) return false;
    int step = 0;
    if (virtualKey == VK_TAB) step = shift ? -1 : 1;
    if (virtualKey == VK_NEXT && !shift) step = 1;
    if (virtualKey == VK_PRIOR && !shift) step = -1;
    if (step == 0) return false;
    std::vector<bool> visible;
    for (const PageEntry& p : pages_) visible.push_back(p.visible);
    const int next = NextVisiblePage(visible, active_, step);
    if (next >= 0) SelectByUser(next);
    // The key counts as handled even when there is no other page or the owner refused the switch,
    // so it goes no further.
    return true;
}

// Measures hidden pages too, so showing one later needs only ArrangeStrip. The font must be the
// one the tabs are painted with, or captions would not fit their tabs.
void PageControl::MeasureTabs() {
    WindowDc screen(nullptr);
    SelectInDc selectFont(screen.Get(), font_.Get());
    const int mark = MarkSize();
    const int padding = ScaleForDpi(kTabPadding, dpi_);
    for (PageEntry& entry : pages_) {
        const std::wstring caption = ToWide(entry.caption);
        SIZE extent{};
        ::GetTextExtentPoint32W(screen.Get(), caption.c_str(), static_cast<int>(caption.size()), &extent);
        entry.width = TabWidthFor(extent.cx, entry.withMark ? mark : 0, padding);
    }
    ArrangeStrip();
    ScrollActiveIntoView();
}

int PageControl::StripWidth() const {
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    // A client rectangle starts at 0, so its right edge is its width.
    return client.right;
}

// Must run after each change of widths, visibility, strip width or firstShown_, since painting and
// hit testing read the stored rectangles. These are indexed by tab position, not by page.
void PageControl::ArrangeStrip() {
    std::vector<int> widths;
    for (const PageEntry& entry : pages_) {
        if (entry.visible) widths.push_back(entry.width);
    }
    const TabStripArrangement strip = ArrangeTabStrip(widths, ScaleForDpi(kTabHeight, dpi_), StripWidth(),
                                                      2 * ScaleForDpi(kScrollButtonWidth, dpi_), firstShown_);
    arrangement_ = Arrangement{strip.tabs, strip.scrolls, strip.firstShown, strip.lastFirstShown};
    // Taken back from the result, so the next call starts from the scroll position actually used.
    firstShown_ = strip.firstShown;
}

// Moves the strip only as far as needed; a hidden or absent active page, or a strip that does not
// scroll, leaves it alone.
void PageControl::ScrollActiveIntoView() {
    const int position = VisiblePositionOfPage(active_);
    if (position < 0 || !arrangement_.scrolls) return;
    const int room = StripWidth() - 2 * ScaleForDpi(kScrollButtonWidth, dpi_);
    // The tab lies to the left of the first one shown, so it becomes the first.
    if (position < firstShown_) {
        firstShown_ = position;
        ArrangeStrip();
        return;
    }
    // Scrolls on tab by tab until the right edge clears the buttons. With room for 200 and tabs 90
    // wide, an edge at 360 takes two steps: 270, then 180. Stopping at the tab itself keeps the
    // start of one wider than the room visible.
    while (firstShown_ < arrangement_.lastFirstShown && firstShown_ < position &&
           arrangement_.tabs[static_cast<std::size_t>(position)].right > room) {
        ++firstShown_;
        // The loop's condition reads the rectangles, so they must be renewed after each step.
        ArrangeStrip();
    }
}

void PageControl::ScrollTabs(int byTabs) {
    // Stays within the ends of the strip. The active tab may scroll out of view here, as it is not
    // brought back.
    firstShown_ = std::clamp(firstShown_ + byTabs, 0, arrangement_.lastFirstShown);
    ArrangeStrip();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

// The two buttons sit side by side at the right end: 20 wide in a strip of 400, they take 360 to
// 380 and 380 to 400. Without scrolling the rectangle is empty and contains no point.
Rect PageControl::ScrollLeftButton() const {
    if (!arrangement_.scrolls) return {};
    const int width = ScaleForDpi(kScrollButtonWidth, dpi_);
    const int right = StripWidth();
    return Rect{right - 2 * width, 0, right - width, ScaleForDpi(kTabHeight, dpi_)};
}

Rect PageControl::ScrollRightButton() const {
    if (!arrangement_.scrolls) return {};
    const int width = ScaleForDpi(kScrollButtonWidth, dpi_);
    const int right = StripWidth();
    return Rect{right - width, 0, right, ScaleForDpi(kTabHeight, dpi_)};
}

Rect PageControl::TabRect(int position) const {
    // An unknown position gives an empty rectangle, which Paint skips like a tab scrolled out.
    if (position < 0 || position >= static_cast<int>(arrangement_.tabs.size())) return {};
    return arrangement_.tabs[static_cast<std::size_t>(position)];
}

std::vector<Rect> PageControl::VisibleTabRects() const { return arrangement_.tabs; }

Rect PageControl::PageRect() const {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    // The scaled 2 pixels between strip and page are where Paint draws the separator.
    return Rect{0, ScaleForDpi(kTabHeight, dpi_) + ScaleForDpi(2, dpi_), client.right, client.bottom};
}

int PageControl::VisibleCount() const {
    return static_cast<int>(std::count_if(pages_.begin(), pages_.end(), [](const PageEntry& p) { return p.visible; }));
}

int PageControl::PageAtVisiblePosition(int position) const {
    int seen = 0;
    for (int i = 0; i < PageCount(); ++i) {
        if (!pages_[static_cast<std::size_t>(i)].visible) continue;
        // Counts visible pages only: with the middle one of three hidden, position 1 is page 2.
        if (seen++ == position) return i;
    }
    return -1;
}

// The reverse of PageAtVisiblePosition; a hidden page has no position and gives -1.
int PageControl::VisiblePositionOfPage(int index) const {
    if (index < 0 || index >= PageCount() || !pages_[static_cast<std::size_t>(index)].visible) return -1;
    int position = 0;
    for (int i = 0; i < index; ++i) position += pages_[static_cast<std::size_t>(i)].visible ? 1 : 0;
    return position;
}

int PageControl::VisiblePositionAt(Point point) const {
    // Tabs can reach under the scroll buttons, so a point there must not hit the tab beneath.
    if (arrangement_.scrolls && point.x >= ScrollLeftButton().left) return -1;
    for (std::size_t i = 0; i < arrangement_.tabs.size(); ++i) {
        if (arrangement_.tabs[i].Contains(point)) return static_cast<int>(i);
    }
    return -1;
}

void PageControl::LayoutPages() {
    const Rect area = PageRect();
    for (int i = 0; i < PageCount(); ++i) {
        HWND page = Page(i);
        // With active_ at -1 no index matches, and every page is hidden.
        if (i == active_) {
            PlaceOwnWindow(page, nullptr, area.left, area.top, area.Width(), area.Height(),
                           SWP_NOZORDER | SWP_SHOWWINDOW);
        } else {
            ShowOwnWindow(page, false);
        }
    }
}

// Draws the caption and, where the page has one, the mark; Paint has already filled the tab and
// set the clipping.
void PageControl::DrawTabContent(HDC dc, int index, const Rect& tab, bool active) const {
    const PageEntry& entry = pages_[static_cast<std::size_t>(index)];
    const Palette& palette = StyleManager::Instance().Active();
    SelectInDc selectFont(dc, font_.Get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, (active ? palette.tabActiveText : palette.tabText).Ref());
    const std::wstring caption = ToWide(entry.caption);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    // The caption is measured again because its origin depends on its width.
    const Point origin = CaptionOrigin(tab, extent.cx, ScaleForDpi(kCaptionTop, dpi_));
    ::TextOutW(dc, origin.x, origin.y, caption.c_str(), static_cast<int>(caption.size()));
    if (!entry.withMark) return;
    const int mark = MarkSize();
    const Point at = MarkOrigin(tab, mark);
    const Color ink = active ? palette.tabActiveText : palette.tabText;
    DrawArtwork(dc, Artwork::TabMenuMark, RECT{at.x, at.y, at.x + mark, at.y + mark},
                ArtworkColors{ink.Ref(), palette.accent.Ref(), palette.strike.Ref()});
}

void PageControl::PaintScrollButtons(HDC dc) {
    const Palette& palette = StyleManager::Instance().Active();
    const bool system = StyleManager::Instance().SystemStyleActive();
    const Rect buttons[] = {ScrollLeftButton(), ScrollRightButton()};
    // Same order as the buttons, left then right; a button is greyed when the strip is at that
    // end.
    const bool enabled[] = {firstShown_ > 0, firstShown_ < arrangement_.lastFirstShown};
    for (int i = 0; i < 2; ++i) {
        const Rect& b = buttons[i];
        RECT r{b.left, b.top + ScaleForDpi(4, dpi_), b.right, b.bottom - ScaleForDpi(4, dpi_)};
        FillSolid(dc, r, system ? ::GetSysColor(COLOR_BTNFACE) : palette.button.Ref());
        UniqueBrush border(::CreateSolidBrush(system ? ::GetSysColor(COLOR_BTNSHADOW) : palette.buttonBorder.Ref()));
        ::FrameRect(dc, &r, border.Get());
        // A small triangle pointing the way the strip moves.
        const COLORREF ink = enabled[i] ? (system ? ::GetSysColor(COLOR_BTNTEXT) : palette.buttonText.Ref())
                                        : (system ? ::GetSysColor(COLOR_GRAYTEXT) : palette.mutedText.Ref());
        const int cx = (r.left + r.right) / 2;
        const int cy = (r.top + r.bottom) / 2;
        const int half = std::max(2, ScaleForDpi(4, dpi_));
        // Around (10, 15) with half at 4, the left arrow has its base at x 12, from y 11 to 19,
        // and its tip at (7, 15); the right one mirrors it.
        const POINT left[] = {{cx + half / 2, cy - half}, {cx + half / 2, cy + half}, {cx - half / 2 - 1, cy}};
        const POINT right[] = {{cx - half / 2, cy - half}, {cx - half / 2, cy + half}, {cx + half / 2 + 1, cy}};
        UniqueBrush fill(::CreateSolidBrush(ink));
        UniquePen pen(::CreatePen(PS_SOLID, 1, ink));
        SelectInDc selectBrush(dc, fill.Get());
        SelectInDc selectPen(dc, pen.Get());
        ::Polygon(dc, i == 0 ? left : right, 3);
    }
}

// Paints from back to front: strip, separator, tabs, then scroll buttons. The whole client area is
// filled first, which is why WM_ERASEBKGND has nothing to do.
void PageControl::Paint(HDC dc, const RECT& client) {
    const StyleManager& styles = StyleManager::Instance();
    const Palette& palette = styles.Active();
    const bool system = styles.SystemStyleActive();
    FillSolid(dc, client, palette.tabStrip.Ref());
    const Rect page = PageRect();
    const RECT separator{0, page.top - ScaleForDpi(2, dpi_), client.right, page.top};
    FillSolid(dc, separator, palette.accent.Ref());

    // Holds the DC without the clipping below, which keeps tabs from being drawn into the buttons'
    // space.
    const int saved = ::SaveDC(dc);
    if (arrangement_.scrolls) {
        const Rect left = ScrollLeftButton();
        ::IntersectClipRect(dc, 0, 0, left.left, left.bottom);
    }
    SelectInDc selectFont(dc, font_.Get());
    ::SetBkMode(dc, TRANSPARENT);
    int position = 0;
    for (int i = 0; i < PageCount(); ++i) {
        const PageEntry& entry = pages_[static_cast<std::size_t>(i)];
        if (!entry.visible) continue;
        // Counts on for every visible page, even one scrolled out, or later pages would get the
        // wrong rectangles.
        const Rect tab = TabRect(position++);
        if (tab.Width() <= 0) continue;  // scrolled out
        const bool active = i == active_;
        // Leaves a narrow gap at the right where the strip's colour separates neighbouring tabs.
        const RECT r{tab.left, tab.top, tab.right - ScaleForDpi(1, dpi_), tab.bottom};
        FillSolid(dc, r, (active ? palette.tabActive : palette.tab).Ref());
        // Saved per tab, so that neither this clipping nor DC changes made by onDrawTab reach the
        // next one.
        const int tabSaved = ::SaveDC(dc);
        ::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        if (system) {
            ::SetTextColor(dc, (active ? palette.tabActiveText : palette.tabText).Ref());
            RECT text = r;
            const std::wstring caption = ToWide(entry.caption);
            ::DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        } else if (onDrawTab) {
            onDrawTab(dc, i, tab, active);
        } else {
            DrawTabContent(dc, i, tab, active);
        }
        // After the content, so that the bar also shows on tabs the owner draws.
        if (entry.attention) PaintAttention(dc, r);
        ::RestoreDC(dc, tabSaved);
    }
    ::RestoreDC(dc, saved);
    // Only after the restore, since the clipping above excludes the buttons' area.
    if (arrangement_.scrolls) PaintScrollButtons(dc);
}

LRESULT PageControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            // A new width can start or end scrolling, so the strip is arranged before the active
            // tab is brought into view.
            ArrangeStrip();
            ScrollActiveIntoView();
            LayoutPages();
            ::InvalidateRect(Hwnd(), nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            BufferedWindowPaint paint(Hwnd());
            Paint(paint.Dc(), paint.Client());
            return 0;
        }
        case WM_GETDLGCODE:
            // Keeps a dialog's keyboard handling from taking Tab and the arrow keys before
            // WM_KEYDOWN arrives here.
            return DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
            if (HandleSwitchKey(static_cast<UINT>(wParam), ::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_SHIFT) < 0)) {
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
        // A double click counts as another press, so quick clicks on a scroll button each move the
        // strip.
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: {
            const Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The buttons are tested before the tabs; a right click there neither scrolls nor
            // reaches the owner.
            if (message != WM_RBUTTONDOWN && arrangement_.scrolls) {
                if (ScrollLeftButton().Contains(point)) {
                    ScrollTabs(-1);
                    return 0;
                }
                if (ScrollRightButton().Contains(point)) {
                    ScrollTabs(1);
                    return 0;
                }
            }
            const int position = VisiblePositionAt(point);
            if (position < 0) return 0;
            // A right click reports the tab without selecting it or taking the focus.
            if (message != WM_RBUTTONDOWN) {
                ::SetFocus(Hwnd());
                SelectByUser(PageAtVisiblePosition(position));
            }
            // The strip may have scrolled to bring the tab into view: the
            // owner gets the tab's position and the point as they are now.
            if (onMouseDown) onMouseDown(position, point, message == WM_RBUTTONDOWN);
            return 0;
        }
        default:
            break;
    }
    return DefaultProcedure(message, wParam, lParam);
}
