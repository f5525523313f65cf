#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// A pop-up menu of captions with actions, and submenus, shown at a point and
// run on the UI thread. Built for one showing; the chosen item's action runs
// after the menu has closed. A tab in a caption sets off the item's shortcut
// at the right.
struct MenuItem {
    std::u16string caption;
    std::function<void()> action;  // none for an item that opens a submenu
    std::vector<MenuItem> submenu;
};

// Shows the menu at a point in screen coordinates, owned by `owner`, and runs
// the chosen item's action; nothing when the menu is dismissed.
void ShowPopupMenu(HWND owner, POINT screenPoint, const std::vector<MenuItem>& items);

// Tests choose an item by its path of captions ({"Add toolbar", "Left"}) in
// place of the user; an empty path dismisses the menu. The chooser gets the
// menu's items and returns the path. An empty function restores the real
// menu.
using MenuChooser = std::function<std::vector<std::u16string>(const std::vector<MenuItem>& items)>;
void SetPopupMenuChooserForTesting(MenuChooser chooser);
