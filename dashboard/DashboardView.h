#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dashboard/CardLayout.h"
#include "dashboard/CardSurface.h"
#include "dashboard/NoticeBands.h"
#include "ui/AreaToolTip.h"
#include "ui/DrawnScrollBar.h"
#include "ui/FlowLayout.h"
#include "ui/FontCache.h"
#include "ui/Handles.h"
#include "ui/ScrollBarLayout.h"
#include "ui/StyleManager.h"
#include "ui/WindowBase.h"

class TfrmCard;
class DashboardAccessible;
class DashboardAccessibleItems;

// The dashboard page: the "Sessions" heading and, below it, a scrolling
// surface on which the "Create new session" tile and the cards flow left to
// right and wrap. Cards are windowless: the surface lays them out, paints
// only the ones in view, and routes clicks, hover and tooltips to them.
// What it draws and handles besides lives in parts of its own: the card
// painter, the drawn scroll bar, the notice bands, the accessible items.
class DashboardView : public WindowBase, public CardSurface {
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
    // Files dropped on the surface (it takes them once this is set and
    // AcceptDroppedFiles was called).
    std::function<void(const std::vector<std::wstring>& paths)> onFilesDropped;
    void AcceptDroppedFiles();

    // Takes the card; it joins the flow after the cards already there.
    TfrmCard& AdoptCard(std::unique_ptr<TfrmCard> card);
    void HideCard(TfrmCard& card) override;          // leaves the flow; the gap closes
    // HideCard for many cards with one pass and one layout (an import undone).
    void HideCards(const std::vector<TfrmCard*>& cards);
    void DestroyCardLater(TfrmCard& card) override;  // after the current message
    void Realign();                                  // lays the flow out again
    // Folds every card's texts for the search once the window has nothing
    // else to do, so that the first keystroke does not pay for it.
    void PrepareSearchSoon();
    void InvalidateCard(const TfrmCard& card) override;
    // Puts every shown preview panel on its card (after a layout or a scroll,
    // or when a preview starts).
    void MovePreviewPanels() override;
    HWND SurfaceWindow() const override { return Hwnd(); }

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
    bool ScrollBarShown() const { return scrollBar_.Shown(); }
    ScrollBarGeometry ScrollBar() const { return scrollBar_.Geometry(); }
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
    // Opens every card the search leaves (Shift+Enter, or "Open all shown"
    // in a card's menu); false when no search is active or none is left.
    bool OpenAllShown();
    // The sessions of the cards the search leaves, in flow order.
    std::vector<std::u16string> ShownSessionNames() const;
    // OpenAllShown hands the shown sessions on.
    std::function<void(const std::vector<std::u16string>& names)> onOpenShown;
    // A card menu's "Create desktop shortcut", with the card's session.
    std::function<void(const std::u16string& name)> onCreateShortcut;
    // A card menu's "Export…", with the card's session.
    std::function<void(const std::u16string& name)> onExportSession;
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
    void OfferUndo(std::u16string text, std::function<void()> undo) { bands_.OfferUndo(std::move(text), std::move(undo)); }
    bool UndoOffered() const { return bands_.UndoOffered(); }
    const std::u16string& UndoText() const { return bands_.UndoText(); }
    void Undo() { bands_.Undo(); }
    // Where a card stands among the cards on the dashboard (-1 if not).
    int OrderOf(const TfrmCard& card) const override;
    // Takes a card in at a place among the others, as AdoptCard does at the
    // end; it shows only while it matches the search, so it must carry its
    // name and settings already.
    TfrmCard& AdoptCardAt(std::unique_ptr<TfrmCard> card, int orderPosition);

    // A message shown in a band under the heading, above the tiles (why the
    // dashboard shows no sessions, say); an empty text removes the band.
    void SetNotice(std::u16string text) { bands_.SetNotice(std::move(text)); }
    const std::u16string& Notice() const { return bands_.Notice(); }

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

    // A card of the view's own, with the id that messages posted about it
    // carry (never the card's address, which may dangle by then).
    struct OwnedCard {
        WPARAM id = 0;
        std::unique_ptr<TfrmCard> card;
    };

    int HeaderHeight() const;  // the heading and, when there are any, the bands under it
    Rect ViewRect() const;           // the scrolling part of the client area
    Rect ItemRect(int index) const;  // client coordinates
    Hit HitTest(Point point) const;
    void SetHover(Hit hit);
    void ApplySearch();
    void RebuildFlowIndex();
    int FlowIndexOf(const TfrmCard& card) const;  // -1 when the card is not in the flow
    void ScrollIntoView(int index);
    void InvalidateItem(int index);
    bool OnKey(UINT key);
    POINT MenuPointFor(int index) const;
    void ScrollTo(int offset);
    int MaxScroll() const;
    int UsableRight() const;  // the client area's right edge less the scroll bar
    void PlaceScrollBar();    // after the layout or the offset changed
    void DestroyCard(WPARAM id);

    std::vector<OwnedCard> cards_;                  // every card, in creation order
    WPARAM lastCardId_ = 0;
    std::vector<TfrmCard*> order_;                  // the cards on the dashboard, in flow order
    std::vector<TfrmCard*> flow_;                   // of those, the ones the search leaves
    // A card's place in flow_ (from 1), made when first asked for after a
    // change of the flow.
    mutable std::unordered_map<const TfrmCard*, int> flowIndex_;
    mutable bool flowIndexStale_ = false;
    FlowArrangement arrangement_;
    int scrollY_ = 0;
    DrawnScrollBar scrollBar_;
    NoticeBands bands_;
    std::u16string search_;
    std::u16string appliedQuery_;  // the folded query flow_ was last filtered by
    int focus_ = 0;
    unsigned dpi_ = 96;
    Hit hover_;
    bool tracking_ = false;
    AreaToolTip tooltip_;
    FontCache fonts_{96};
    StyleSubscription styleSubscription_;
    std::unique_ptr<DashboardAccessibleItems> accessibleItems_;
    DashboardAccessible* accessible_ = nullptr;  // made on the first request
};
