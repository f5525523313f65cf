/*
 * Describes the dashboard's items from the surface's live list of shown cards, and passes bounds,
 * focus and opening on to the surface's callbacks. Item 0 is the tile and item i is flow_[i - 1],
 * so the count is one more than the cards.
 */
#include "dashboard/DashboardAccessibleItems.h"

#include "dashboard/uFrmCard.h"

DashboardAccessibleItems::DashboardAccessibleItems(Surface surface, const std::vector<TfrmCard*>& flow)
    : surface_(std::move(surface)), flow_(flow) {}

// The item must be from 1 to the number of cards shown; nothing is checked here, and 0 would wrap
// around to a huge index.
const TfrmCard& DashboardAccessibleItems::CardOf(int item) const { return *flow_[static_cast<std::size_t>(item) - 1]; }

int DashboardAccessibleItems::ItemCount() const { return static_cast<int>(flow_.size()) + 1; }

std::u16string DashboardAccessibleItems::ItemName(int item) const {
    return item == 0 ? std::u16string(u"Create new session") : CardOf(item).SessionName();
}

std::u16string DashboardAccessibleItems::ItemDescription(int item) const {
    if (item == 0) return u"Opens the editor for a new session";
    const TfrmCard& card = CardOf(item);
    const CardState& state = card.State();
    std::u16string text(HostLineOf(card.CardSettings));
    if (state.online) text += u", online";
    if (state.offline) text += u", offline";
    if (state.encryption) text += u", encryption selected";
    if (state.viewOnly) text += u", view only";
    return text;
}

Rect DashboardAccessibleItems::ItemBoundsOnScreen(int item) const { return surface_.boundsOnScreen(item); }

int DashboardAccessibleItems::FocusedItem() const {
    // The surface remembers its focused item while the keyboard is elsewhere, so the window's
    // focus is tested first.
    return ::GetFocus() == surface_.window ? surface_.focusedItem() : -1;
}

void DashboardAccessibleItems::FocusItem(int item) {
    ::SetFocus(surface_.window);
    surface_.focusItem(item);
}

void DashboardAccessibleItems::OpenItem(int item) { surface_.openItem(item); }
