#pragma once

#include <functional>
#include <vector>

#include "dashboard/DashboardAccessible.h"

class TfrmCard;

// What a screen reader learns of the dashboard's items: the "Create new
// session" tile (0) and the cards in the order shown (1..), named by their
// session names and described by their address and state. Where the items
// are and the focus among them come from the surface that shows them.
class DashboardAccessibleItems : public DashboardItems {
public:
    struct Surface {
        HWND window = nullptr;
        std::function<Rect(int item)> boundsOnScreen;
        std::function<int()> focusedItem;  // the surface's keyboard focus among its items
        std::function<void(int item)> focusItem;
        std::function<void(int item)> openItem;
    };
    // `flow` is the surface's list of the cards shown, read at every call.
    DashboardAccessibleItems(Surface surface, const std::vector<TfrmCard*>& flow);

    HWND Window() const override { return surface_.window; }
    int ItemCount() const override;
    std::u16string ItemName(int item) const override;
    std::u16string ItemDescription(int item) const override;
    Rect ItemBoundsOnScreen(int item) const override;
    int FocusedItem() const override;
    void FocusItem(int item) override;
    void OpenItem(int item) override;

private:
    const TfrmCard& CardOf(int item) const;

    Surface surface_;
    const std::vector<TfrmCard*>& flow_;
};
