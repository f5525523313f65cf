#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dashboard/CardLayout.h"
#include "ui/FlowLayout.h"
#include "ui/Handles.h"
#include "ui/ScrollBarLayout.h"
#include "ui/StyleManager.h"
#include "ui/WindowBase.h"

class TfrmCard;
class DashboardAccessible;

// The dashboard page: the "Sessions" heading and, below it, a scrolling
// surface on which the "Create new session" tile and the cards flow left to
// right and wrap. Cards are windowless: the surface lays them out, paints
// only the ones in view, and routes clicks, hover and tooltips to them.
class DashboardView : public WindowBase {
public:
    DashboardView(HWND parent);
    ~DashboardView() override;

    std::function<void()> onAddSession;  // the tile was clicked
    // Typing on the surface goes to the search box, with the typed text;
    // Ctrl+F asks for it with none.
    std::function<void(std::u16string_view typed)> onTypeToSearch;
    // The search text changed here (Escape on the surface clears it).
    std::function<void(const std::u16string& text)> onSearchChanged;
    // The client area changed size, also when the scroll bar came or went:
    // the search box over the heading follows the right margin.
    std::function<void()> onResized;

    // Takes the card; it joins the flow after the cards already there.
    TfrmCard& AdoptCard(std::unique_ptr<TfrmCard> card);
    void HideCard(TfrmCard& card);              // leaves the flow; the gap closes
    void DestroyCardLater(TfrmCard& card);      // after the current message
    void Realign();                             // lays the flow out again
    // Folds every card's texts for the search once the window has nothing
    // else to do, so that the first keystroke does not pay for it.
    void PrepareSearchSoon();
    void InvalidateCard(const TfrmCard& card);
    // Puts every shown preview panel on its card (after a layout or a scroll,
    // or when a preview starts).
    void MovePreviewPanels();

    // Where a card is, in the surface's client coordinates (for the preview
    // panel); empty when it is not in the flow.
    Rect CardBounds(const TfrmCard& card) const;
    unsigned Dpi() const { return dpi_; }
    void SetDpi(unsigned dpi);

    std::size_t CardCount() const { return cards_.size(); }
    // The sessions whose card shows their viewer right now.
    std::vector<std::u16string> SessionsInPreview() const;
    std::size_t FlowCount() const { return flow_.size(); }
    TfrmCard& CardAt(std::size_t flowPosition) const { return *flow_[flowPosition]; }
    int ScrollOffset() const { return scrollY_; }
    // Whether the cards overflow the view, so that the drawn scroll bar
    // stands at its right edge, and where it is.
    bool ScrollBarShown() const { return scrollBarShown_; }
    ScrollBarGeometry ScrollBar() const;
    int ContentHeight() const { return arrangement_.contentHeight; }
    // Paints the items in view into dc (the window's own paint uses it too);
    // returns how many cards it painted.
    std::size_t PaintInto(HDC dc, const RECT& area);

    // A click at a point of the surface's client area, as the mouse does it.
    void ClickAt(Point point);

    // Finding sessions: only the cards whose name or address contains the
    // text stay in the flow.
    void SetSearchText(std::u16string text);
    const std::u16string& SearchText() const { return search_; }
    // Opens the first card the search leaves (Enter in the search box);
    // false when there is none.
    bool OpenFirstMatch();
    // Where the search box goes: the right end of the heading row.
    Rect SearchBoxRect() const;

    // The keyboard focus among the tile (0) and the cards (1.. in flow
    // order); the user moves it with the arrow keys, Home, End, PageUp and
    // PageDown, and opens with Enter or Space.
    int FocusedItem() const { return focus_; }
    void SetFocusedItem(int index);
    // The context menu of a card (right click, the application key or
    // Shift+F10): Open, Edit, Duplicate, Remove.
    void ShowCardMenu(TfrmCard& card, POINT screenPoint);

    // The bar that offers to undo a removal: "<text> Undo" under the heading
    // for ten seconds; Undo (or Ctrl+Z) runs `undo` once. A new offer
    // replaces the one shown.
    void OfferUndo(std::u16string text, std::function<void()> undo);
    bool UndoOffered() const { return static_cast<bool>(undo_); }
    const std::u16string& UndoText() const { return undoText_; }
    void Undo();
    // Where a card stands among the cards on the dashboard (-1 if not).
    int OrderOf(const TfrmCard& card) const;
    // Takes a card in at a place among the others, as AdoptCard does at the
    // end; it shows only while it matches the search, so it must carry its
    // name and settings already.
    TfrmCard& AdoptCardAt(std::unique_ptr<TfrmCard> card, int orderPosition);

    // A message shown in a band under the heading, above the tiles (why the
    // dashboard shows no sessions, say); an empty text removes the band.
    void SetNotice(std::u16string text);
    const std::u16string& Notice() const { return notice_; }

    // The item at a flow position (0 the tile) opens, as Enter does.
    void ActivateItem(int index);
    // An item's place on the screen; empty when it is out of view.
    Rect ItemBoundsOnScreen(int index) const;
    // The accessible object that WM_GETOBJECT hands to screen readers.
    DashboardAccessible* Accessible();

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Hit {
        int index = -1;  // 0 the tile, 1.. the cards in flow order
        CardPart part = CardPart::None;
        bool operator==(const Hit&) const = default;
    };

    int HeaderHeight() const;  // the heading and, when there is one, the notice
    Rect NoticeRect() const;
    Rect UndoBarRect() const;
    Rect UndoLinkRect() const;
    void HideUndo();
    int MeasureNoticeHeight() const;
    Rect ViewRect() const;           // the scrolling part of the client area
    Rect ItemRect(int index) const;  // client coordinates
    Hit HitTest(Point point) const;
    void SetHover(Hit hit);
    void ApplySearch();
    void RebuildFlowIndex();
    void ScrollIntoView(int index);
    void InvalidateItem(int index);
    bool OnKey(UINT key);
    POINT MenuPointFor(int index) const;
    void ScrollTo(int offset);
    int MaxScroll() const;
    int UsableRight() const;  // the client area's right edge less the scroll bar
    void InvalidateScrollBar();
    void RedrawScrollBar();  // at once, outside WM_PAINT
    void PaintScrollBar(HDC dc) const;
    bool PressScrollBar(Point point);
    void DragThumb(Point point);
    void EndThumbDrag();
    void SetThumbHot(bool hot);
    void PaintTile(HDC dc, const Rect& r, bool hover) const;
    void PaintFocusRing(HDC dc, const Rect& item) const;
    void PaintCard(HDC dc, const TfrmCard& card, const Rect& r, CardPart hover) const;
    std::wstring HintOf(Hit hit) const;
    HFONT Font(const wchar_t* face, int pixelsAt96, bool bold) const;

    std::vector<std::unique_ptr<TfrmCard>> cards_;  // every card, in creation order
    std::vector<TfrmCard*> order_;                  // the cards on the dashboard, in flow order
    std::vector<TfrmCard*> flow_;                   // of those, the ones the search leaves
    std::unordered_map<const TfrmCard*, int> flowIndex_;
    FlowArrangement arrangement_;
    int scrollY_ = 0;
    bool scrollBarShown_ = false;
    bool thumbHot_ = false;
    bool draggingThumb_ = false;
    int dragGrip_ = 0;  // where on the thumb the drag took it, from its top
    std::u16string notice_;
    std::u16string search_;
    std::u16string appliedQuery_;  // the folded query flow_ was last filtered by
    std::u16string undoText_;
    std::function<void()> undo_;
    int focus_ = 0;
    int noticeHeight_ = 0;  // device pixels, with its margins
    unsigned dpi_ = 96;
    Hit hover_;
    bool tracking_ = false;
    UniqueWindow tooltip_;
    std::wstring tooltipText_;
    mutable std::vector<std::pair<std::wstring, UniqueFont>> fonts_;
    StyleSubscription styleSubscription_;
    class AccessibleItems;
    std::unique_ptr<AccessibleItems> accessibleItems_;
    DashboardAccessible* accessible_ = nullptr;  // made on the first request
};
