/*
 * Shows cards without windows of their own on one scrolling surface, where index 0 is the "Create
 * new session" tile and index i is flow_[i - 1]. cards_ owns the cards, order_ lists those not
 * hidden, and flow_ holds the ones the search leaves, in the order shown. Realign lays flow_ out
 * into arrangement_ in content coordinates; ItemRect turns these into window coordinates for
 * painting, hit tests and preview panels. Messages pass through the scroll bar, the bands and the
 * tooltip before the surface handles them. To remove a card, hide it first and then call
 * DestroyCardLater.
 */
#include "dashboard/DashboardView.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <unordered_set>

#include "common/WinString.h"
#include "dashboard/CardPainter.h"
#include "dashboard/DashboardAccessible.h"
#include "dashboard/DashboardAccessibleItems.h"
#include "dashboard/DroppedFiles.h"
#include "dashboard/SessionFilter.h"
#include "dashboard/uFrmCard.h"
#include "ui/Dpi.h"
#include "ui/GdiPaint.h"
#include "ui/PopupMenu.h"
#include "ui/StyleManager.h"

namespace {

// A preview panel is a child window: scrolled under the heading or beside
// the scroll bar, it would show over them (and so would the picture its
// viewer or the Wine frame mirror draws). Its window region keeps it to the
// part of `at` (its place) inside `area`; none when all of it is inside.
void ShowPanelWithin(HWND panel, const Rect& at, const Rect& area) {
    // Relative to the panel, as window regions are: a panel from y 30 to 130 under an area that
    // starts at 49 gives top 19 and bottom 100.
    Rect inside{std::max(at.left, area.left) - at.left, std::max(at.top, area.top) - at.top,
                std::min(at.right, area.right) - at.left, std::min(at.bottom, area.bottom) - at.top};
    // A panel wholly outside may give negative sizes; making them one empty rectangle lets the
    // comparison below recognise it.
    if (inside.Width() <= 0 || inside.Height() <= 0) inside = Rect{};
    const bool whole = inside == Rect{0, 0, at.Width(), at.Height()};
    UniqueRegion current(::CreateRectRgn(0, 0, 0, 0));
    // GetWindowRgn gives ERROR for a window that has no region, which is the usual state of a
    // panel in full view.
    const int kind = current ? ::GetWindowRgn(panel, current.Get()) : ERROR;
    if (whole) {
        // Touched only when there is a region to take off, since setting one repaints the panel
        // and this runs at every scroll step.
        if (kind != ERROR) ::SetWindowRgn(panel, nullptr, TRUE);
        return;
    }
    RECT box{};
    if (kind != ERROR) ::GetRgnBox(current.Get(), &box);
    // The same region is already set. An empty region has an all-zero box, so it compares equal to
    // the empty rectangle made above.
    if ((kind == SIMPLEREGION || kind == NULLREGION) && Rect{box.left, box.top, box.right, box.bottom} == inside) return;
    UniqueRegion region(::CreateRectRgn(inside.left, inside.top, inside.right, inside.bottom));
    if (region && ::SetWindowRgn(panel, region.Get(), TRUE)) region.Release();  // the window owns it now
}

constexpr wchar_t kViewClass[] = L"ZeltoVNCManagerDashboard";
// wParam carries the card's id from OwnedCard, not a pointer.
constexpr UINT kDestroyCard = WM_APP + 20;
constexpr UINT kPrepareSearch = WM_APP + 21;

constexpr int kHeaderHeight = 49;     // Panel5
constexpr int kSideMargin = 25;       // FlowPanel1's left and right margins, Panel5's left margin
constexpr int kTileMargin = 3;        // the tile takes the footprint of a card's frame
constexpr int kWheelStep = 60;        // pixels a wheel notch scrolls, at 96 DPI
constexpr int kSearchWidth = 280;     // the search box, at the heading's right end
constexpr int kSearchHeight = 28;

const Palette& Colors() { return StyleManager::Instance().Active(); }

}  // namespace

// Made when a client first asks, so without a screen reader Realign has no one to notify.
// accessibleItems_ comes first because the accessible object keeps a pointer to it. flow_ is
// passed by reference, so a later search needs no rebuilding here.
DashboardAccessible* DashboardView::Accessible() {
    if (!accessible_) {
        DashboardAccessibleItems::Surface surface;
        surface.window = Hwnd();
        surface.boundsOnScreen = [this](int item) { return ItemBoundsOnScreen(item); };
        surface.focusedItem = [this] { return FocusedItem(); };
        surface.focusItem = [this](int item) { SetFocusedItem(item); };
        surface.openItem = [this](int item) { ActivateItem(item); };
        accessibleItems_ = std::make_unique<DashboardAccessibleItems>(std::move(surface), flow_);
        accessible_ = CreateDashboardAccessible(*accessibleItems_);
    }
    return accessible_;
}

// An item partly in view keeps its full bounds; one wholly above or below the view gives an empty
// rectangle, which the accessible object reports as off screen.
Rect DashboardView::ItemBoundsOnScreen(int index) const {
    Rect r = ItemRect(index);
    const Rect view = ViewRect();
    if (r.Width() == 0 || r.bottom <= view.top || r.top >= view.bottom) return {};
    POINT topLeft{r.left, r.top};
    ::ClientToScreen(Hwnd(), &topLeft);
    // Shifts the rectangle by the distance between the window's origin and the screen's.
    return r.Offset(topLeft.x - r.left, topLeft.y - r.top);
}

DashboardView::DashboardView(HWND parent) {
    dpi_ = DpiOf(parent);
    fonts_.SetDpi(dpi_);
    scrollBar_.SetDpi(dpi_);
    CreateParams params;
    params.className = kViewClass;
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP;
    params.parent = parent;
    params.bounds = RECT{0, 0, 100, 100};
    CreateWindowFor(params);
    scrollBar_.Attach(Hwnd());
    scrollBar_.onScroll = [this](int offset) { ScrollTo(offset); };
    bands_.Attach(Hwnd());
    // The bands are part of the header's height, so a change in them moves every card.
    bands_.onChanged = [this] { Realign(); };

    // Several lines (a card's name and address) need a width to wrap at.
    tooltip_.Create(Hwnd(), ScaleForDpi(480, dpi_));

    // A style changes colours, not sizes, so painting again is enough.
    styleSubscription_ = StyleSubscription([this] { ::InvalidateRect(Hwnd(), nullptr, FALSE); });
    Realign();
}

DashboardView::~DashboardView() {
    // First, because a screen reader may still hold the object, and its answers are read from
    // accessibleItems_ and flow_.
    DisconnectDashboardAccessible(accessible_);
    styleSubscription_.Reset();
    tooltip_.Destroy();
    // flow_ holds bare pointers to the cards that cards_ is about to destroy.
    flow_.clear();
    cards_.clear();
}

void DashboardView::SetDpi(unsigned dpi) {
    dpi_ = dpi;
    fonts_.SetDpi(dpi);
    scrollBar_.SetDpi(dpi);
    Realign();
}

// Takes ownership and appends the card to both lists, but lays nothing out: until Realign runs,
// ItemRect gives an empty rectangle for it. With 3 cards shown, the new one gets flow index 4, as
// the tile has 0.
TfrmCard& DashboardView::AdoptCard(std::unique_ptr<TfrmCard> card) {
    TfrmCard& adopted = *card;
    // Ids count up and aren't used again, so a destroy message still in the queue can't hit a card
    // adopted later.
    cards_.push_back(OwnedCard{++lastCardId_, std::move(card)});
    order_.push_back(&adopted);
    // A new card shows even when it does not match the search: the user
    // just made it.
    // Kept up as it goes: a card adopted is then painted or invalidated,
    // and a rebuilt index for each of thousands would cost the square.
    if (!flowIndexStale_) flowIndex_[&adopted] = static_cast<int>(flow_.size()) + 1;
    flow_.push_back(&adopted);
    appliedQuery_.clear();  // the flow now holds a card the search did not choose
    return adopted;
}

// Takes the card out of both lists while cards_ goes on owning it, so its handlers can finish. A
// card that is already hidden changes nothing.
void DashboardView::HideCard(TfrmCard& card) {
    const auto inOrder = std::find(order_.begin(), order_.end(), &card);
    if (inOrder == order_.end()) return;
    order_.erase(inOrder);
    const auto found = std::find(flow_.begin(), flow_.end(), &card);
    if (found != flow_.end()) flow_.erase(found);
    RebuildFlowIndex();
    // The indexes after the card have shifted, so the old hover would point to another card.
    hover_ = Hit{};
    Realign();
}

// The set and one pass over each list keep the cost linear for many cards, and the surface is laid
// out once instead of once per card.
void DashboardView::HideCards(const std::vector<TfrmCard*>& cards) {
    const std::unordered_set<const TfrmCard*> hidden(cards.begin(), cards.end());
    const auto isHidden = [&](const TfrmCard* card) { return hidden.count(card) > 0; };
    order_.erase(std::remove_if(order_.begin(), order_.end(), isHidden), order_.end());
    flow_.erase(std::remove_if(flow_.begin(), flow_.end(), isHidden), flow_.end());
    RebuildFlowIndex();
    hover_ = Hit{};
    Realign();
}

// Goes through order_, so a card in preview counts even while the search hides it.
std::vector<std::u16string> DashboardView::SessionsInPreview() const {
    std::vector<std::u16string> names;
    for (const TfrmCard* card : order_) {
        if (card->InPreview()) names.push_back(card->SessionName());
    }
    return names;
}

void DashboardView::RebuildFlowIndex() {
    // Made again when a card's place is next asked for: a keystroke of the
    // search changes the flow of thousands of cards and asks for none.
    flowIndexStale_ = true;
    // Valid focus runs from 0 to the number of cards, since the tile takes 0: focus 5 with 3 cards
    // left becomes 3.
    focus_ = std::clamp(focus_, 0, static_cast<int>(flow_.size()));
}

// Gives the place in the flow counted from 1, or -1 for a card that is hidden or left out by the
// search. The map is filled again on the first question after the flow changed; until the next
// change each answer is one lookup.
int DashboardView::FlowIndexOf(const TfrmCard& card) const {
    if (flowIndexStale_) {
        flowIndex_.clear();
        flowIndex_.reserve(flow_.size());
        for (std::size_t i = 0; i < flow_.size(); ++i) flowIndex_.emplace(flow_[i], static_cast<int>(i) + 1);
        flowIndexStale_ = false;
    }
    const auto found = flowIndex_.find(&card);
    return found == flowIndex_.end() ? -1 : found->second;
}

// The early return ends the round trip with the search box, which reports its own change back when
// the view sets its text.
void DashboardView::SetSearchText(std::u16string text) {
    if (text == search_) return;
    search_ = std::move(text);
    ApplySearch();
    if (onSearchChanged) onSearchChanged(search_);
}

void DashboardView::ApplySearch() {
    // A pass over the cards' folded texts; no window is touched per card.
    // A query that only grew keeps to the cards the shorter one left.
    const std::u16string query = SearchQuery(search_);
    // After "of", the query "off" looks only through flow_, while "xy" starts again from order_.
    // An empty appliedQuery_ also starts again: AdoptCard and InvalidateCard clear it when flow_
    // may no longer fit the query it was made for.
    const bool narrowing = !appliedQuery_.empty() && query.size() > appliedQuery_.size() &&
                           query.find(appliedQuery_) != std::u16string::npos;
    const std::vector<TfrmCard*>& candidates = narrowing ? flow_ : order_;
    appliedQuery_ = query;
    std::vector<TfrmCard*> matched;
    matched.reserve(candidates.size());
    for (TfrmCard* card : candidates) {
        if (MatchesSearch(card->Searchable(), query)) matched.push_back(card);
    }
    // Names that share a beginning leave the same cards for several
    // keystrokes: with nothing to move, nothing is laid out or painted.
    const int firstFocus = matched.empty() ? 0 : 1;
    // The scroll position and focus have to be at their starting values too, as the steps below
    // would otherwise have to reset them.
    if (matched == flow_ && scrollY_ == 0 && focus_ == firstFocus) return;
    flow_ = std::move(matched);
    RebuildFlowIndex();
    // The first match gets the focus, or the tile when nothing matches.
    focus_ = flow_.empty() ? 0 : 1;
    hover_ = Hit{};
    scrollY_ = 0;
    Realign();
}

// Posted, so the work waits until the current message is done.
void DashboardView::PrepareSearchSoon() { ::PostMessageW(Hwnd(), kPrepareSearch, 0, 0); }

// Without a search this is simply the first card; false when no card is shown.
bool DashboardView::OpenFirstMatch() {
    if (flow_.empty()) return false;
    flow_.front()->RelativePanel2Click();
    return true;
}

// Refuses while there is no search, so that Shift+Enter can't open every session at once. Callers
// use the false to fall back to a single card.
bool DashboardView::OpenAllShown() {
    if (search_.empty() || flow_.empty() || !onOpenShown) return false;
    onOpenShown(ShownSessionNames());
    return true;
}

std::vector<std::u16string> DashboardView::ShownSessionNames() const {
    std::vector<std::u16string> names;
    names.reserve(flow_.size());
    for (const TfrmCard* card : flow_) names.push_back(card->SessionName());
    return names;
}

// At 96 DPI and 1000 pixels of usable width, the box is 280 wide, from 695 to 975. At 400 pixels
// it shrinks to 400 / 2 - 25 = 175, which leaves the left half to the heading. It is centred in
// the heading only, so bands below don't move it.
Rect DashboardView::SearchBoxRect() const {
    const int right = UsableRight();
    const int side = ScaleForDpi(kSideMargin, dpi_);
    const int width = std::min(ScaleForDpi(kSearchWidth, dpi_), std::max(0, right / 2 - side));
    const int height = ScaleForDpi(kSearchHeight, dpi_);
    const int top = (ScaleForDpi(kHeaderHeight, dpi_) - height) / 2;
    return Rect::FromSize(right - side - width, top, width, height);
}

void DashboardView::SetFocusedItem(int index) {
    index = std::clamp(index, 0, static_cast<int>(flow_.size()));
    // The item may have been scrolled away since it took the focus, so it is still brought into
    // view, but nothing is announced or repainted.
    if (index == focus_) {
        ScrollIntoView(index);
        return;
    }
    // Both items are painted again: one loses the focus ring, the other gains it.
    InvalidateItem(focus_);
    focus_ = index;
    InvalidateItem(focus_);
    ScrollIntoView(focus_);
    // Screen readers follow the focus through the windowless cards.
    ::NotifyWinEvent(EVENT_OBJECT_FOCUS, Hwnd(), OBJID_CLIENT, focus_ + 1);
}

void DashboardView::InvalidateItem(int index) {
    const Rect r = ItemRect(index);
    if (r.Width() == 0) return;
    const RECT rect{r.left, r.top, r.right, r.bottom};
    ::InvalidateRect(Hwnd(), &rect, FALSE);
}

// Works in content coordinates, like scrollY_. With a view 400 high at scroll 0 and a margin of 3,
// an item from 380 to 500 scrolls to 500 + 3 - 400 = 103. The top is tested first, so an item
// above the view is aligned by its top edge.
void DashboardView::ScrollIntoView(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= arrangement_.bounds.size()) return;
    const Rect item = arrangement_.bounds[static_cast<std::size_t>(index)];
    const int viewHeight = ViewRect().Height();
    const int margin = ScaleForDpi(kTileMargin, dpi_);
    if (item.top - margin < scrollY_) {
        ScrollTo(item.top - margin);
    } else if (item.bottom + margin > scrollY_ + viewHeight) {
        ScrollTo(item.bottom + margin - viewHeight);
    }
}

// An index past the cards is ignored; the tile asks for a new session instead of opening a card.
void DashboardView::ActivateItem(int index) {
    if (index == 0) {
        if (onAddSession) onAddSession();
        return;
    }
    if (index < 1 || static_cast<std::size_t>(index) > flow_.size()) return;
    flow_[static_cast<std::size_t>(index) - 1]->RelativePanel2Click();
}

// The middle of the item, for a menu opened from the keyboard with no mouse position to go by.
POINT DashboardView::MenuPointFor(int index) const {
    const Rect r = ItemRect(index);
    POINT point{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    ::ClientToScreen(Hwnd(), &point);
    return point;
}

void DashboardView::ShowCardMenu(TfrmCard& card, POINT screenPoint) {
    // The card may be removed by its own menu: act on the name, not on it.
    TfrmCard* target = &card;
    // The first four entries call the card itself; the shortcut and export entries carry a copy of
    // the session name and hand it to the owner's callbacks.
    std::vector<MenuItem> items{
        MenuItem{u"Open", [target] { target->RelativePanel2Click(); }, {}},
        MenuItem{u"Edit", [target] { target->imgSettingsClick(); }, {}},
        MenuItem{u"Duplicate", [target] { target->DuplicateClick(); }, {}},
        MenuItem{u"Remove", [target] { target->imgRemoveClick(); }, {}},
        MenuItem{u"Create desktop shortcut",
                 [this, name = card.SessionName()] {
                     if (onCreateShortcut) onCreateShortcut(name);
                 },
                 {}},
        MenuItem{u"Export\u2026",
                 [this, name = card.SessionName()] {
                     if (onExportSession) onExportSession(name);
                 },
                 {}},
    };
    // While a search is active, the cards it leaves open together.
    if (!search_.empty()) items.push_back(MenuItem{u"Open all shown", [this] { OpenAllShown(); }, {}});
    ShowPopupMenu(Hwnd(), screenPoint, items);
}

// True means that the key was used; on false OnMessage gives it to the default procedure.
bool DashboardView::OnKey(UINT key) {
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    // A view 500 high with cards 120 high moves 4 rows a page. Both limits of 1 matter: the inner
    // one prevents a division by zero, the outer one lets Page Down move in a very low window.
    const int rowsPerPage = std::max(1, ViewRect().Height() / std::max(1, ScaleForDpi(kCardSize.height, dpi_)));
    const auto move = [&](FlowKey flowKey) {
        SetFocusedItem(MoveFlowFocus(arrangement_, focus_, flowKey, rowsPerPage));
        return true;
    };
    switch (key) {
        case VK_LEFT: return move(FlowKey::Left);
        case VK_RIGHT: return move(FlowKey::Right);
        case VK_UP: return move(FlowKey::Up);
        case VK_DOWN: return move(FlowKey::Down);
        case VK_HOME: return move(FlowKey::Home);
        case VK_END: return move(FlowKey::End);
        case VK_PRIOR: return move(FlowKey::PageUp);
        case VK_NEXT: return move(FlowKey::PageDown);
        case VK_RETURN:
            // Shift+Enter opens the focused item when there is no search to open together.
            if (shift && OpenAllShown()) return true;
            ActivateItem(focus_);
            return true;
        case VK_SPACE:
            ActivateItem(focus_);
            return true;
        case VK_ESCAPE:
            // Without a search to clear, Escape is left to the default procedure.
            if (search_.empty()) return false;
            SetSearchText(u"");
            return true;
        case VK_APPS:
        case VK_F10:
            // Plain F10 is the system's key for the menu bar; only Shift+F10 asks for a context
            // menu.
            if (key == VK_F10 && !shift) return false;
            // The tile has no menu, yet the key counts as used.
            if (focus_ >= 1) ShowCardMenu(*flow_[static_cast<std::size_t>(focus_) - 1], MenuPointFor(focus_));
            return true;
        case 'Z':
            // Ctrl+Z does something only while a band offers the undo.
            if (!control || !bands_.UndoOffered()) return false;
            Undo();
            return true;
        case 'F':
            if (!control) return false;
            // An empty text asks only for the search box to take the keyboard, with nothing to
            // add.
            if (onTypeToSearch) onTypeToSearch(u"");
            return true;
        default:
            return false;
    }
}

void DashboardView::DestroyCardLater(TfrmCard& card) {
    // The card's own handler may still be running: destroy it from the
    // message queue. A view that is gone takes the message with it.
    const auto owned = std::find_if(cards_.begin(), cards_.end(), [&](const OwnedCard& c) { return c.card.get() == &card; });
    // The id is sent instead of a pointer, as the card may have been destroyed by the time the
    // message is handled; DestroyCard then finds nothing.
    if (owned != cards_.end()) ::PostMessageW(Hwnd(), kDestroyCard, owned->id, 0);
}

void DashboardView::DestroyCard(WPARAM id) {
    // Only a card this view still owns, and that is no longer shown.
    const auto owned = std::find_if(cards_.begin(), cards_.end(), [&](const OwnedCard& c) { return c.id == id; });
    // Only flow_ is consulted, so HideCard must have run before: it is what takes the card out of
    // order_, which holds bare pointers as well.
    if (owned != cards_.end() && std::find(flow_.begin(), flow_.end(), owned->card.get()) == flow_.end()) {
        cards_.erase(owned);
    }
}

// Each band shown pushes the cards down, so the view, the hit test and the painting all start from
// this height.
int DashboardView::HeaderHeight() const { return ScaleForDpi(kHeaderHeight, dpi_) + bands_.Height(); }

// The place among all cards not hidden, counted from 0 and regardless of the search. AdoptCardAt
// takes the same kind of number, so a card can be put back where it was.
int DashboardView::OrderOf(const TfrmCard& card) const {
    const auto found = std::find(order_.begin(), order_.end(), &card);
    return found == order_.end() ? -1 : static_cast<int>(found - order_.begin());
}

TfrmCard& DashboardView::AdoptCardAt(std::unique_ptr<TfrmCard> card, int orderPosition) {
    TfrmCard& adopted = AdoptCard(std::move(card));
    // AdoptCard appended the card to order_; it is taken off the end before the position is
    // limited, so the highest place allowed is just after the other cards.
    order_.pop_back();
    const int at = std::clamp(orderPosition, 0, static_cast<int>(order_.size()));
    order_.insert(order_.begin() + at, &adopted);
    // AdoptCard cleared the applied query, so this walks all of order_. Unlike a card added
    // through AdoptCard alone, one that doesn't match the search is left out of the flow.
    ApplySearch();  // the flow follows the order again
    return adopted;
}

Rect DashboardView::ViewRect() const {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    // In a window lower than the header the top stops at the bottom edge, giving an empty view and
    // not an inverted one.
    return Rect{0, std::min<int>(HeaderHeight(), client.bottom), client.right, client.bottom};
}

// Lays everything out again after a change in the cards shown, the bands, the size or the DPI, in
// a fixed order: the flow, the scroll position it allows, the bar, and the preview panels placed
// from both.
void DashboardView::Realign() {
    const bool barBefore = scrollBar_.Shown();
    const int side = ScaleForDpi(kSideMargin, dpi_);
    std::vector<FlowItem> items;
    items.reserve(flow_.size() + 1);
    const int tileMargin = ScaleForDpi(kTileMargin, dpi_);
    // The tile is the first item of the flow, which is what puts each card one index after its
    // place in flow_.
    items.push_back(FlowItem{Size{ScaleForDpi(kNewSessionTileSize.width, dpi_), ScaleForDpi(kNewSessionTileSize.height, dpi_)},
                             Margins{tileMargin, tileMargin, tileMargin, tileMargin}, true});
    const Size cardSize{ScaleForDpi(kCardSize.width, dpi_), ScaleForDpi(kCardSize.height, dpi_)};
    for (std::size_t i = 0; i < flow_.size(); ++i) items.push_back(FlowItem{cardSize, NoMargins(), true});
    // Beside the scroll bar when the cards overflow the view. A wider flow is
    // never taller, so the bar's present state is tried first: a long list
    // that keeps its bar is laid out once.
    const auto overflows = [&](bool bar) {
        // This does more than answer: it leaves the bar, the bands and arrangement_ as laid out
        // for the given bar state, so the last call made decides the layout. The bar is set before
        // UsableRight is read, and the bands are placed before ViewRect, which depends on their
        // height.
        scrollBar_.SetShown(bar);
        bands_.Place(side, ScaleForDpi(kHeaderHeight, dpi_), std::max<int>(side, UsableRight() - side), dpi_,
                     fonts_.Get(L"Segoe UI", 14, false));
        arrangement_ = ArrangeFlow(Rect{side, 0, std::max<int>(side + 1, UsableRight() - side), 0}, items);
        return arrangement_.contentHeight > ViewRect().Height();
    };
    // A second pass is needed only when the bar's state changes. A long list that already has its
    // bar, and a short one without, are each done after this one.
    const bool overflow = overflows(barBefore);
    if (barBefore && !overflow) {
        overflows(false);  // fits beside the bar, so fits without it
    } else if (!barBefore && overflow) {
        overflows(true);
    }
    // Fewer cards or a taller window can leave the old position past the end.
    scrollY_ = std::clamp(scrollY_, 0, MaxScroll());
    PlaceScrollBar();
    MovePreviewPanels();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
    if (accessible_) NotifyDashboardItemsChanged(Hwnd());
    // The bar takes width from the surface, so the search box has to move when it comes or goes.
    // WM_SIZE reports by itself in any case.
    if (scrollBar_.Shown() != barBefore && onResized) onResized();
}

// The right edge left to the cards and the search box once the scroll bar has taken its width.
int DashboardView::UsableRight() const {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    return std::max(0, static_cast<int>(client.right) - scrollBar_.Width());
}

void DashboardView::PlaceScrollBar() { scrollBar_.Place(ViewRect(), arrangement_.contentHeight, scrollY_); }

int DashboardView::MaxScroll() const { return std::max(0, arrangement_.contentHeight - ViewRect().Height()); }

void DashboardView::ScrollTo(int offset) {
    const Rect view = ViewRect();
    // Callers may pass positions out of range, such as a negative one from the wheel near the top;
    // they are limited here.
    offset = std::clamp(offset, 0, MaxScroll());
    if (offset == scrollY_) return;
    // Going from 100 to 160 gives -60, which moves the picture up by 60 pixels.
    const int delta = scrollY_ - offset;
    // Set before anything is drawn or placed, because ItemRect and the bar read it.
    scrollY_ = offset;
    PlaceScrollBar();
    // The cards move; the scroll bar beside them is drawn again in place.
    // A style whose surface is a gradient over the window is painted anew:
    // moved bits would carry the gradient along and leave a seam.
    const RECT area{view.left, view.top, UsableRight(), view.bottom};
    if (Colors().gradients) {
        ::InvalidateRect(Hwnd(), &area, FALSE);
        scrollBar_.Invalidate();
    } else {
        ::ScrollWindowEx(Hwnd(), 0, delta, &area, &area, nullptr, nullptr, SW_INVALIDATE | SW_SCROLLCHILDREN);
        // Drawn at once: invalidated, the bar's strip would join the band
        // that scrolled into view in one bounding rectangle, and every
        // card in view would be painted again.
        scrollBar_.Redraw(Colors());
    }
    // SW_SCROLLCHILDREN moves the panels but leaves their window regions, which must be cut anew
    // at the edge of the view. Under a gradient style the panels haven't moved at all yet.
    MovePreviewPanels();
}

Rect DashboardView::ItemRect(int index) const {
    // Covers -1 (no item) and a card adopted but not laid out yet; callers take a width of 0 to
    // mean nothing to draw.
    if (index < 0 || static_cast<std::size_t>(index) >= arrangement_.bounds.size()) return {};
    // With a header of 49 and a scroll position of 100, an item at content height 120 lies at 120
    // + 49 - 100 = 69 in the window.
    return arrangement_.bounds[static_cast<std::size_t>(index)].Offset(0, HeaderHeight() - scrollY_);
}

Rect DashboardView::CardBounds(const TfrmCard& card) const {
    const int index = FlowIndexOf(card);
    return index < 0 ? Rect{} : ItemRect(index);
}

void DashboardView::InvalidateCard(const TfrmCard& card) {
    // Clearing comes before the early return, as a card that isn't shown may match the next search
    // with its new text.
    appliedQuery_.clear();  // the card's texts may have changed: the next search looks at every card
    const Rect r = CardBounds(card);
    if (r.Width() == 0) return;
    const RECT rect{r.left, r.top, r.right, r.bottom};
    ::InvalidateRect(Hwnd(), &rect, FALSE);
}

void DashboardView::MovePreviewPanels() {
    const Rect preview = Scaled(CardPartRect(CardPart::Preview), dpi_);
    const Rect view = ViewRect();
    const Rect cardsArea{view.left, view.top, UsableRight(), view.bottom};
    // Goes through order_ and not flow_, so that the panels of cards the search leaves out are
    // found and hidden.
    for (TfrmCard* card : order_) {
        if (!card->PreviewPanel()) continue;
        const Rect r = CardBounds(*card);
        if (r.Width() == 0) {  // the search hides the card
            ShowOwnWindow(card->PreviewPanel(), false);
            continue;
        }
        const Rect at = preview.Offset(r.left, r.top);
        // SWP_SHOWWINDOW brings back a panel that an earlier search had hidden.
        PlaceOwnWindow(card->PreviewPanel(), nullptr, at.left, at.top, at.Width(), at.Height(),
                       SWP_NOZORDER | SWP_SHOWWINDOW);
        ShowPanelWithin(card->PreviewPanel(), at, cardsArea);
    }
}

DashboardView::Hit DashboardView::HitTest(Point point) const {
    const Rect view = ViewRect();
    if (!view.Contains(point)) return {};
    // Back from window to content coordinates, the reverse of ItemRect. A band one pixel high then
    // leaves only the items at that height to look at, however long the list is.
    const int contentY = point.y - HeaderHeight() + scrollY_;
    const auto [first, last] = ItemsInBand(arrangement_, contentY, contentY + 1);
    for (std::size_t i = first; i < last; ++i) {
        const Rect r = ItemRect(static_cast<int>(i));
        if (!r.Contains(point)) continue;
        if (i == 0) return Hit{0, CardPart::Background};
        const TfrmCard& card = *flow_[i - 1];
        // Card parts are laid out for 96 DPI, so the point is scaled down: at 144 DPI an offset of
        // 30 becomes 20.
        const Point at96{MulDiv(point.x - r.left, 96, static_cast<int>(dpi_)),
                         MulDiv(point.y - r.top, 96, static_cast<int>(dpi_))};
        const CardPart part = HitTestCard(card.State(), at96);
        if (part != CardPart::None) return Hit{static_cast<int>(i), part};
    }
    return {};
}

void DashboardView::SetHover(Hit hit) {
    if (hit == hover_) return;
    const Hit previous = hover_;
    hover_ = hit;
    // The part left loses its highlight and the new one gains it; a part change within one card
    // invalidates the same item twice, which costs nothing more.
    for (const Hit& changed : {previous, hit}) {
        const Rect r = ItemRect(changed.index);
        const RECT rect{r.left, r.top, r.right, r.bottom};
        if (changed.index >= 0) ::InvalidateRect(Hwnd(), &rect, FALSE);
    }
    // The tooltip follows the part under the mouse (the tile has none).
    if (hit.index <= 0) {
        tooltip_.Set(Rect{}, {});
        return;
    }
    const TfrmCard& card = *flow_[static_cast<std::size_t>(hit.index) - 1];
    const Rect item = ItemRect(hit.index);
    // The tooltip is tied to the part's rectangle in window coordinates, worked out from the
    // card's place at this moment.
    tooltip_.Set(Scaled(CardPartRect(hit.part), dpi_).Offset(item.left, item.top),
                 ToWide(CardHint(hit.part, card.State(), card.SessionName(), HostLineOf(card.CardSettings),
                                    card.AliveHint())));
}

void DashboardView::ClickAt(Point point) {
    // The undo link lies in the header, where HitTest finds nothing, so it has to be tried first.
    if (bands_.UndoOffered() && bands_.UndoLinkRect().Contains(point)) {
        Undo();
        return;
    }
    const Hit hit = HitTest(point);
    if (hit.index == 0) {
        if (onAddSession) onAddSession();
        return;
    }
    if (hit.index < 0) return;
    TfrmCard& card = *flow_[static_cast<std::size_t>(hit.index) - 1];
    // Nothing here touches the card once its handler has run, as the handler may have asked for
    // its removal.
    switch (ActionOf(hit.part)) {
        case CardAction::Open: card.RelativePanel2Click(); break;
        case CardAction::Remove: card.imgRemoveClick(); break;
        case CardAction::Settings: card.imgSettingsClick(); break;
        case CardAction::None: break;
    }
}

// Paints the background, the heading and the bands, then only the items that meet the area to
// update. Returns how many cards were painted; the tile isn't counted.
std::size_t DashboardView::PaintInto(HDC dc, const RECT& area) {
    const Palette& palette = Colors();
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    FillBackground(dc, Rect{client.left, client.top, client.right, client.bottom}, palette);

    // Panel5 with Label4: "Sessions", left margin 25, vertically centred.
    const int header = HeaderHeight();
    const int margin = ScaleForDpi(5, dpi_);
    const int heading = ScaleForDpi(kHeaderHeight, dpi_);
    DrawTextIn(dc, u"Sessions", Rect{ScaleForDpi(kSideMargin, dpi_), margin, client.right, heading - margin},
               palette.text, fonts_.Get(L"Segoe UI", 24, true), DT_LEFT | DT_SINGLELINE | DT_VCENTER);

    bands_.Paint(dc, palette, fonts_);

    const Rect view = ViewRect();
    const int top = std::max<int>(area.top, view.top);
    const int bottom = std::min<int>(area.bottom, view.bottom);
    // The update lies entirely in the header, so there are no cards or scroll bar to draw.
    if (top >= bottom) return 0;
    // The clip keeps a card that is partly scrolled away from painting over the header, and its
    // focus ring off the scroll bar.
    const int save = ::SaveDC(dc);
    ::IntersectClipRect(dc, view.left, view.top, UsableRight(), view.bottom);
    // Turns the area into content coordinates, so that the cost depends on what is in view and not
    // on the number of sessions.
    const auto [first, last] = ItemsInBand(arrangement_, top - header + scrollY_, bottom - header + scrollY_);
    std::size_t painted = 0;
    const bool focused = ::GetFocus() == Hwnd();
    for (std::size_t i = first; i < last; ++i) {
        const Rect r = ItemRect(static_cast<int>(i));
        if (i == 0) {
            PaintNewSessionTile(dc, dpi_, palette, fonts_, r, hover_.index == 0);
        } else {
            const TfrmCard& card = *flow_[i - 1];
            const std::u16string name = card.SessionName();
            PaintCard(dc, dpi_, palette, fonts_, CardLook{card.State(), name, HostLineOf(card.CardSettings)}, r,
                      hover_.index == static_cast<int>(i) ? hover_.part : CardPart::None);
            ++painted;
        }
        // After the item, so that the ring lies on top of it.
        if (focused && static_cast<int>(i) == focus_) PaintFocusRing(dc, dpi_, palette, r);
    }
    ::RestoreDC(dc, save);
    // Only after the clip is lifted, as it leaves out the bar's strip.
    scrollBar_.Paint(dc, palette);
    return painted;
}

LRESULT DashboardView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) ::SetFocus(Hwnd());  // a press on the scroll bar too
    LRESULT result = 0;
    // Each helper says whether it used the message; whatever the bar or the bands take never
    // reaches the tooltip or the cards.
    if (scrollBar_.HandleMessage(message, wParam, lParam, result)) return result;
    if (bands_.HandleMessage(message, wParam, lParam, result)) return result;
    if (tooltip_.HandleMessage(message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_DROPFILES: {
            const std::vector<std::wstring> paths = TakeDroppedFiles(reinterpret_cast<HDROP>(wParam));
            if (onFilesDropped) onFilesDropped(paths);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(Hwnd(), &paint);
            {
                // The inner block ends the buffer's life before EndPaint, while the device context
                // it was made from is still valid.
                BufferedPaint buffer(dc, paint.rcPaint);
                PaintInto(buffer.Dc(), paint.rcPaint);
            }
            ::EndPaint(Hwnd(), &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            // PaintInto fills the background itself, so erasing first would only flicker.
            return 1;
        case WM_SIZE:
            Realign();
            // Realign reports only a change of the bar; a new width moves the search box even when
            // the bar stays.
            if (onResized) onResized();
            return 0;
        case WM_VSCROLL: {  // the drawn bar sends none; other programs (and tools) may
            const int line = ScaleForDpi(kWheelStep, dpi_);
            int target = scrollY_;
            switch (LOWORD(wParam)) {
                case SB_LINEUP: target -= line; break;
                case SB_LINEDOWN: target += line; break;
                case SB_PAGEUP: target -= ViewRect().Height(); break;
                case SB_PAGEDOWN: target += ViewRect().Height(); break;
                case SB_TOP: target = 0; break;
                // Past the last valid position on purpose; ScrollTo limits it.
                case SB_BOTTOM: target = arrangement_.contentHeight; break;
                default: break;
            }
            ScrollTo(target);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam);
            // A full notch is 120, so at 96 DPI it scrolls 120 * 60 / 120 = 60 pixels. Multiplying
            // first lets a fine wheel that sends 30 scroll 15 pixels instead of none. Turning
            // forward is positive and moves towards the top.
            ScrollTo(scrollY_ - notches * ScaleForDpi(kWheelStep, dpi_) / WHEEL_DELTA);
            return 0;
        }
        case WM_MOUSEMOVE: {
            // WM_MOUSELEAVE comes once for each request, so it is asked for again after each
            // leave; a failed request is tried again at the next move.
            if (!tracking_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Hwnd(), 0};
                tracking_ = ::TrackMouseEvent(&track) != FALSE;
            }
            SetHover(HitTest(Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
            return 0;
        }
        case WM_MOUSELEAVE:
            tracking_ = false;
            SetHover(Hit{});
            return 0;
        case WM_SETCURSOR: {
            POINT cursor{};
            ::GetCursorPos(&cursor);
            ::ScreenToClient(Hwnd(), &cursor);
            // The cursor's own position is used for the undo link, as hover_ covers only the tile
            // and the cards.
            if (LOWORD(lParam) == HTCLIENT && bands_.UndoOffered() && bands_.UndoLinkRect().Contains(Point{cursor.x, cursor.y})) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            if (LOWORD(lParam) == HTCLIENT && hover_.index >= 0 &&
                (hover_.index == 0 || ActionOf(hover_.part) != CardAction::None)) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        }
        case WM_LBUTTONDOWN: {
            const Hit hit = HitTest(Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            // A press only moves the focus; opening, editing or removing waits for the button's
            // release in ClickAt.
            if (hit.index >= 0) SetFocusedItem(hit.index);
            return 0;
        }
        case WM_LBUTTONUP:
            ClickAt(Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_CONTEXTMENU: {
            POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int index = focus_;
            // Windows sends -1, -1 for a menu asked for by key, which then belongs to the focused
            // item. With the mouse, the index may also be -1, over no item, and no menu appears.
            if (screen.x != -1 || screen.y != -1) {  // from the mouse, not the keyboard
                POINT client = screen;
                ::ScreenToClient(Hwnd(), &client);
                index = HitTest(Point{client.x, client.y}).index;
                if (index >= 1) SetFocusedItem(index);
            } else {
                screen = MenuPointFor(index);
            }
            if (index >= 1) ShowCardMenu(*flow_[static_cast<std::size_t>(index) - 1], screen);
            return 0;
        }
        case WM_GETDLGCODE: {
            // Arrows and typed characters are the surface's; so are Enter,
            // Space and Escape, which a dialog would take for its buttons.
            LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
            const auto* message = reinterpret_cast<const MSG*>(lParam);
            // lParam is null when the dialog asks in general and not about a certain key.
            if (message && message->message == WM_KEYDOWN &&
                (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE || message->wParam == VK_SPACE)) {
                code |= DLGC_WANTMESSAGE;
            }
            return code;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (OnKey(static_cast<UINT>(wParam))) return 0;
            break;
        case WM_CHAR: {
            // Typing a name finds it: the characters go to the search box.
            const auto c = static_cast<char16_t>(wParam);
            // Leaves out control characters, and the space too, which WM_KEYDOWN has already used
            // to activate an item. 0x7F is what Ctrl+Backspace sends.
            if (c > u' ' && c != 0x7F && onTypeToSearch) onTypeToSearch(std::u16string(1, c));
            return 0;
        }
        case kPrepareSearch:
            // The result is dropped; the call alone is wanted, ahead of the first search that
            // reads these texts.
            for (const TfrmCard* card : order_) card->Searchable();
            return 0;
        case WM_GETOBJECT:
            // Requests for other parts of the window, such as its frame, go to the default
            // procedure.
            if (static_cast<LONG>(lParam) == OBJID_CLIENT) return DashboardAccessibleResult(Accessible(), wParam);
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The focus ring is drawn only while the window has the keyboard, so the focused item
            // is painted again on both messages.
            InvalidateItem(focus_);
            // Taking the focus announces the item as SetFocusedItem does, with the tile as child
            // 1.
            if (message == WM_SETFOCUS) ::NotifyWinEvent(EVENT_OBJECT_FOCUS, Hwnd(), OBJID_CLIENT, focus_ + 1);
            return 0;
        case kDestroyCard:
            DestroyCard(wParam);
            return 0;
        default:
            break;
    }
    return DefaultProcedure(message, wParam, lParam);
}
