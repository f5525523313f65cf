#pragma once

#include <windows.h>

#include <string>

#include "ui/Geometry.h"

// What a screen reader may ask of the dashboard's items, which have no
// windows of their own: the "Create new session" tile (item 0) and the
// cards (1.. in the order shown).
class DashboardItems {
public:
    virtual ~DashboardItems() = default;
    virtual HWND Window() const = 0;
    virtual int ItemCount() const = 0;
    virtual std::u16string ItemName(int item) const = 0;
    virtual std::u16string ItemDescription(int item) const = 0;
    virtual Rect ItemBoundsOnScreen(int item) const = 0;  // empty when scrolled out of view
    virtual int FocusedItem() const = 0;                  // -1 when the surface has no keyboard focus
    virtual void FocusItem(int item) = 0;
    virtual void OpenItem(int item) = 0;
};

// The accessible object of the dashboard's surface (Microsoft Active
// Accessibility, which UI Automation also reads): a list whose items are
// the tile and the cards, named by their session names. The surface keeps
// it and disconnects it when it goes; a screen reader that still holds it
// then gets "not available" answers.
class DashboardAccessible;

DashboardAccessible* CreateDashboardAccessible(DashboardItems& items);
void DisconnectDashboardAccessible(DashboardAccessible* accessible);  // and drops the surface's reference
// The object as IAccessible, with a reference for the caller.
struct IAccessible;
IAccessible* AccessibleInterface(DashboardAccessible* accessible);
// The answer to WM_GETOBJECT for OBJID_CLIENT.
LRESULT DashboardAccessibleResult(DashboardAccessible* accessible, WPARAM wParam);
// The list's items changed (cards came or went, the search changed).
void NotifyDashboardItemsChanged(HWND window);
