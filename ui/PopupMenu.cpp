/*
 * Turns a tree of captions and actions into a native menu, waits for the choice and runs its
 * action. Filling the menu also builds a table from command number to item, which translates the
 * number Windows returns. With a test chooser set, a path lookup replaces the native menu.
 */
#include "ui/PopupMenu.h"

#include "common/WinString.h"

namespace {

MenuChooser& TestChooser() {
    static MenuChooser chooser;
    return chooser;
}

// Owns a menu handle; submenus appended to a menu belong to it.
class MenuHandle {
public:
    MenuHandle() : menu_(::CreatePopupMenu()) {}
    ~MenuHandle() {
        if (menu_) ::DestroyMenu(menu_);
    }
    MenuHandle(const MenuHandle&) = delete;
    MenuHandle& operator=(const MenuHandle&) = delete;
    HMENU Get() const { return menu_; }
    // Gives up ownership, so the destructor leaves alone a submenu that its parent menu will
    // destroy.
    HMENU Release() {
        HMENU menu = menu_;
        menu_ = nullptr;
        return menu;
    }

private:
    HMENU menu_;
};

// Fills `menu` and numbers the items with actions from 1, in `actions`.
void Fill(HMENU menu, const std::vector<MenuItem>& items, std::vector<const MenuItem*>& actions) {
    for (const MenuItem& item : items) {
        const std::wstring caption = ToWide(item.caption);
        if (!item.submenu.empty()) {
            MenuHandle sub;
            Fill(sub.Get(), item.submenu, actions);
            ::AppendMenuW(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Release()), caption.c_str());
            continue;
        }
        // Pushed before the append, so the new size is the item's number. With A, a submenu of B
        // and C, then D, the numbers are 1 to 4; 0 stays free for a dismissed menu.
        actions.push_back(&item);
        ::AppendMenuW(menu, MF_STRING, actions.size(), caption.c_str());
    }
}

const MenuItem* FindByPath(const std::vector<MenuItem>& items, const std::vector<std::u16string>& path,
                           std::size_t depth = 0) {
    if (depth >= path.size()) return nullptr;
    for (const MenuItem& item : items) {
        if (item.caption != path[depth]) continue;
        // A path that stops at a submenu chooses nothing, as only items without one can be chosen.
        if (depth + 1 == path.size()) return item.submenu.empty() ? &item : nullptr;
        return FindByPath(item.submenu, path, depth + 1);
    }
    return nullptr;
}

}  // namespace

void SetPopupMenuChooserForTesting(MenuChooser chooser) { TestChooser() = std::move(chooser); }

void ShowPopupMenu(HWND owner, POINT screenPoint, const std::vector<MenuItem>& items) {
    const MenuItem* chosen = nullptr;
    if (TestChooser()) {
        chosen = FindByPath(items, TestChooser()(items));
    } else {
        MenuHandle menu;
        std::vector<const MenuItem*> actions;
        Fill(menu.Get(), items, actions);
        // The owner must be in the foreground, or the menu does not close
        // when the user clicks elsewhere.
        ::SetForegroundWindow(owner);
        const UINT id = ::TrackPopupMenuEx(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screenPoint.x,
                                           screenPoint.y, owner, nullptr);
        ::PostMessageW(owner, WM_NULL, 0, 0);
        // The pointer leads into the caller's items, not the menu, so it outlives the menu handle
        // destroyed at the end of this block.
        if (id >= 1 && id <= actions.size()) chosen = actions[id - 1];
    }
    if (chosen && chosen->action) chosen->action();
}
