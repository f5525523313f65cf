#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Geometry.h"
#include "ui/Handles.h"
#include "ui/StyleManager.h"
#include "ui/WindowBase.h"

// A page control: a strip of tabs above the active page. Tabs can be hidden
// (their page stays); positions in the strip count visible tabs only. Tabs
// are drawn by onDrawTab when it is set, else in the style's colours.
class PageControl : public WindowBase {
public:
    explicit PageControl(HWND parent);
    ~PageControl() override;

    // Adds a page; `page` becomes a child of the control, sized to the page
    // area and shown only while its tab is active.
    int AddPage(std::u16string caption, HWND page);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    const std::u16string& Caption(int index) const { return pages_[static_cast<std::size_t>(index)].caption; }
    HWND Page(int index) const { return pages_[static_cast<std::size_t>(index)].window; }
    bool TabVisible(int index) const { return pages_[static_cast<std::size_t>(index)].visible; }
    void SetTabVisible(int index, bool visible);

    int ActivePage() const { return active_; }
    // Activates a page without the change events (the program's own switch).
    void SetActivePage(int index);
    // A switch the user makes: onChanging may refuse it, onChange follows.
    void SelectByUser(int index);

    std::function<bool()> onChanging;
    std::function<void()> onChange;
    std::function<void(HDC dc, int index, const Rect& tab, bool active)> onDrawTab;
    std::function<void(int visiblePosition, Point point, bool rightButton)> onMouseDown;

    void SetDpi(unsigned dpi);
    unsigned Dpi() const { return dpi_; }
    Rect TabRect(int visiblePosition) const;
    Rect PageRect() const;
    int PageAtVisiblePosition(int position) const;
    int VisiblePositionAt(Point point) const;  // -1 when not on a tab

    static constexpr int kTabHeight = 30;
    static constexpr int kTabWidth = 75;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct PageEntry {
        std::u16string caption;
        HWND window;
        bool visible = true;
    };
    void LayoutPages();
    void Paint(HDC dc, const RECT& client);

    std::vector<PageEntry> pages_;
    int active_ = -1;
    unsigned dpi_ = 96;
    UniqueFont font_;
    StyleSubscription styleSubscription_;
};
