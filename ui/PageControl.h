#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/Handles.h"
#include "ui/StyleManager.h"
#include "ui/WindowBase.h"

// A page control: a strip of tabs above the active page. Tabs can be hidden
// (their page stays); positions in the strip count visible tabs only.
//
// A tab is as wide as its caption and, on a tab that has one, its menu mark
// need. When the visible tabs do not fit the strip, it scrolls by whole tabs
// as the standard tab control does: two arrow buttons at its right end
// scroll by one tab, and the active tab is scrolled into view whenever it
// changes. Ctrl+Tab and Ctrl+PageDown go to the next visible tab,
// Ctrl+Shift+Tab and Ctrl+PageUp to the previous one, as a user's switch.
//
// Under the system style the control draws each tab's caption itself and no
// mark; under the other styles it paints the tab's background and then
// calls onDrawTab (or, without one, DrawTabContent: caption and mark).
class PageControl : public WindowBase {
public:
    explicit PageControl(HWND parent);
    ~PageControl() override;

    // Adds a page; `page` becomes a child of the control, sized to the page
    // area and shown only while its tab is active. A tab `withMark` gets
    // room for the menu mark at its right end.
    int AddPage(std::u16string caption, HWND page, bool withMark = false);
    // Takes a page out (its window is left alone); later indices move down.
    void RemovePage(HWND page);
    int IndexOfPage(HWND page) const;  // -1 when absent
    int PageCount() const { return static_cast<int>(pages_.size()); }
    const std::u16string& Caption(int index) const { return pages_[static_cast<std::size_t>(index)].caption; }
    HWND Page(int index) const { return pages_[static_cast<std::size_t>(index)].window; }
    bool HasMark(int index) const { return pages_[static_cast<std::size_t>(index)].withMark; }
    bool TabVisible(int index) const { return pages_[static_cast<std::size_t>(index)].visible; }
    // Hiding the active tab activates its visible neighbour (the one to its
    // right, else to its left) as the program's switch.
    void SetTabVisible(int index, bool visible);

    // A tab that wants the user's attention (its session's server rang the
    // bell) is marked with a bar over it until it becomes the active page.
    // The active page is never marked.
    void SetTabAttention(int index, bool attention);
    bool TabAttention(int index) const { return pages_[static_cast<std::size_t>(index)].attention; }
    static constexpr COLORREF kAttentionColor = RGB(255, 140, 0);

    int ActivePage() const { return active_; }
    // Activates a page without the user's change events (the program's own
    // switch): onProgramChanging and onProgramChange run instead.
    void SetActivePage(int index);
    // A switch the user makes: onChanging may refuse it, onChange follows.
    void SelectByUser(int index);
    // The keyboard's switches; true when the key was one of them. Call it
    // for keys that reach other windows of the program too.
    bool HandleSwitchKey(UINT virtualKey, bool control, bool shift);

    std::function<bool()> onChanging;
    std::function<void()> onChange;
    std::function<void()> onProgramChanging;
    std::function<void()> onProgramChange;
    std::function<void(HDC dc, int index, const Rect& tab, bool active)> onDrawTab;
    std::function<void(int visiblePosition, Point point, bool rightButton)> onMouseDown;

    void SetDpi(unsigned dpi);
    unsigned Dpi() const { return dpi_; }
    // The tab at a visible position, in the control's client coordinates; an
    // empty rectangle for a tab scrolled out to the left.
    Rect TabRect(int visiblePosition) const;
    // Every visible tab's rectangle, in strip order.
    std::vector<Rect> VisibleTabRects() const;
    Rect PageRect() const;
    int PageAtVisiblePosition(int position) const;
    int VisiblePositionOfPage(int index) const;  // -1 when hidden
    int VisiblePositionAt(Point point) const;    // -1 when not on a tab
    int VisibleCount() const;

    // The menu mark's size and padding, scaled for the DPI.
    int MarkSize() const;
    // Draws the caption (at the tab's top + 12, centred) and, on a tab with
    // a mark, the mark at its right end, in the active style's colours.
    void DrawTabContent(HDC dc, int index, const Rect& tab, bool active) const;

    // Scrolling of the strip.
    bool StripScrolls() const { return arrangement_.scrolls; }
    int FirstShownTab() const { return arrangement_.firstShown; }
    Rect ScrollLeftButton() const;
    Rect ScrollRightButton() const;
    void ScrollTabs(int byTabs);

    static constexpr int kTabHeight = 32;
    static constexpr int kMarkSize = 32;
    static constexpr int kCaptionTop = 12;
    static constexpr int kTabPadding = 6;
    static constexpr int kScrollButtonWidth = 17;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct PageEntry {
        std::u16string caption;
        HWND window;
        bool visible = true;
        bool withMark = false;
        bool attention = false;
        int width = 0;  // of its tab, device pixels
    };
    struct Arrangement {
        std::vector<Rect> tabs;
        bool scrolls = false;
        int firstShown = 0;
        int lastFirstShown = 0;
    };
    void MeasureTabs();
    void ArrangeStrip();
    void ScrollActiveIntoView();
    void Activate(int index, bool byUser);
    void PaintAttention(HDC dc, const RECT& tab) const;
    void LayoutPages();
    void Paint(HDC dc, const RECT& client);
    void PaintScrollButtons(HDC dc);
    int StripWidth() const;

    std::vector<PageEntry> pages_;
    int active_ = -1;
    int firstShown_ = 0;
    Arrangement arrangement_;
    unsigned dpi_ = 96;
    UniqueFont font_;
    StyleSubscription styleSubscription_;
};
