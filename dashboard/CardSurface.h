#pragma once

#include <windows.h>

class TfrmCard;

// What a card asks of the window that shows it. Cards have no window of
// their own: the surface paints them, keeps their place in the flow and
// owns them. The card knows only this much of it.
class CardSurface {
public:
    // The surface's window: the parent of a card's preview panel.
    virtual HWND SurfaceWindow() const = 0;
    virtual void InvalidateCard(const TfrmCard& card) = 0;
    virtual void HideCard(TfrmCard& card) = 0;               // leaves the flow; the gap closes
    virtual int OrderOf(const TfrmCard& card) const = 0;     // among the cards shown (-1 if not)
    virtual void DestroyCardLater(TfrmCard& card) = 0;       // after the current message
    virtual void MovePreviewPanels() = 0;                    // every shown preview panel onto its card

protected:
    ~CardSurface() = default;
};
