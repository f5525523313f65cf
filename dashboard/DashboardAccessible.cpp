/*
 * Answers Microsoft Active Accessibility queries about a list of windowless items by turning child
 * ids into item numbers and asking a DashboardItems for names, bounds and focus. The window's
 * standard accessible object supplies the parent and the list's own frame. The object is reference
 * counted and may outlive the surface, so Disconnect clears both pointers, and a call that needs
 * the items then fails instead of reaching them. Whoever owns the items has to disconnect before
 * destroying them.
 */
#include "dashboard/DashboardAccessible.h"

// clang-format off
#include <windows.h>
#include <oleacc.h>
// clang-format on

#include <atomic>

#include "common/WinString.h"

namespace {

// Child ids: CHILDID_SELF (0) is the list, item i is child i + 1.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The BSTR belongs to whoever receives it, as COM out parameters require. Passing the length means
// an empty text still yields an allocated empty string.
BSTR ToBstr(std::u16string_view text) {
    const std::wstring wide = ToWide(text);
    return ::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace

// Lives by its reference count alone: the destructor is private, so Release is the way to end it.
class DashboardAccessible final : public IAccessible {
public:
    // If the standard object can't be had, standard_ stays null, which is why its users test it.
    explicit DashboardAccessible(DashboardItems& items) : items_(&items) {
        // The window's standard object answers for the list's own frame:
        // its parent, its place among the window's parts.
        ::CreateStdAccessibleObject(items.Window(), OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&standard_));
    }

    // Runs twice in a normal life, from the surface and again from the destructor; the null test
    // keeps standard_ from being released a second time.
    void Disconnect() {
        items_ = nullptr;
        if (standard_) {
            standard_->Release();
            standard_ = nullptr;
        }
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three and the object keeps a single COM identity.
        if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone once the object deletes itself.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IDispatch: the accessibility clients use the vtable.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        // Zero says that there is no type information, in line with the E_NOTIMPL answers below.
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        // The parent comes from the standard object, so either pointer being null ends the call;
        // *parent is already null by then.
        if (!items_ || !standard_) return E_FAIL;
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) return E_POINTER;
        if (!items_) return E_FAIL;
        *count = items_->ItemCount();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
        if (!child) return E_POINTER;
        *child = nullptr;
        return S_FALSE;  // the items are simple elements of this object
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        if (!items_) return E_FAIL;
        // The list is tested first because ItemOf gives -1 for CHILDID_SELF just as it does for a
        // bad id.
        if (IsSelf(child)) {
            *name = ToBstr(u"Sessions");
            return S_OK;
        }
        const int item = ItemOf(child);
        if (item < 0) return E_INVALIDARG;
        *name = ToBstr(items_->ItemName(item));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (!description) return E_POINTER;
        *description = nullptr;
        if (!items_) return E_FAIL;
        const int item = ItemOf(child);
        // ItemOf can't tell the list from a wrong id, so IsSelf decides: the list has no
        // description (S_FALSE), a wrong id is an error.
        if (item < 0) return IsSelf(child) ? S_FALSE : E_INVALIDARG;
        *description = ToBstr(items_->ItemDescription(item));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        ::VariantInit(role);
        // Needs no test of items_: ItemOf gives -1 for every id once disconnected, so items are
        // refused while the list can still state its role.
        if (!IsSelf(child) && ItemOf(child) < 0) return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = IsSelf(child) ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        ::VariantInit(state);
        if (!items_) return E_FAIL;
        state->vt = VT_I4;
        if (IsSelf(child)) {
            // The list counts as focused whenever its window has the keyboard, even while one of
            // its items is reported as focused too.
            state->lVal = STATE_SYSTEM_FOCUSABLE | (::GetFocus() == items_->Window() ? STATE_SYSTEM_FOCUSED : 0);
            return S_OK;
        }
        const int item = ItemOf(child);
        if (item < 0) return E_INVALIDARG;
        long flags = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
        // Focus and selection are one thing here, so the focused item carries both flags.
        if (items_->FocusedItem() == item) flags |= STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED;
        // Empty bounds are how DashboardItems says that an item is scrolled out of view.
        if (items_->ItemBoundsOnScreen(item).Width() == 0) flags |= STATE_SYSTEM_OFFSCREEN;
        state->lVal = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
        if (help) *help = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
        if (shortcut) *shortcut = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) return E_POINTER;
        ::VariantInit(focus);
        if (!items_) return E_FAIL;
        const int item = items_->FocusedItem();
        // No focused item: S_FALSE with the variant left empty.
        if (item < 0) return S_FALSE;
        focus->vt = VT_I4;
        // Items count from 0 and child ids from 1, so the tile, item 0, is reported as child 1.
        focus->lVal = item + 1;
        return S_OK;
    }
    // The selection is the focused item, so there is at most one.
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override { return get_accFocus(selection); }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (!action) return E_POINTER;
        *action = nullptr;
        if (IsSelf(child)) return S_FALSE;
        if (ItemOf(child) < 0) return E_INVALIDARG;
        *action = ToBstr(u"Open");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        if (!items_) return E_FAIL;
        const int item = ItemOf(child);
        if (item < 0) return E_INVALIDARG;
        // Either flag moves the focus, which also selects. Other flags, such as extending a
        // selection, change nothing and still give S_OK.
        if (flags & (SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION)) items_->FocusItem(item);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        if (!items_) return E_FAIL;
        // ItemOf rejects CHILDID_SELF, so the list's own frame has to be answered before it is
        // called.
        if (IsSelf(child)) return standard_ ? standard_->accLocation(left, top, width, height, child) : E_FAIL;
        const int item = ItemOf(child);
        if (item < 0) return E_INVALIDARG;
        // An item out of view gives an empty rectangle, still with S_OK.
        const Rect r = items_->ItemBoundsOnScreen(item);
        *left = r.left;
        *top = r.top;
        *width = r.Width();
        *height = r.Height();
        return S_OK;
    }
    // Moves among items by number. With 4 items, NAVDIR_NEXT from child 2 gives from = 1, target =
    // 2 and so child 3; from child 4, from + 1 is 4, which is not below the count, so the answer
    // is S_FALSE with an empty variant.
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        ::VariantInit(end);
        if (!items_) return E_FAIL;
        const int count = items_->ItemCount();
        int target = -1;
        const int from = ItemOf(start);
        switch (direction) {
            // First and last child make sense only from the list, next and previous only from an
            // item. ItemOf gives -1 for the list, which fails both tests below.
            case NAVDIR_FIRSTCHILD: target = IsSelf(start) && count > 0 ? 0 : -1; break;
            case NAVDIR_LASTCHILD: target = IsSelf(start) && count > 0 ? count - 1 : -1; break;
            case NAVDIR_NEXT: target = from >= 0 && from + 1 < count ? from + 1 : -1; break;
            case NAVDIR_PREVIOUS: target = from > 0 ? from - 1 : -1; break;
            // Directions on the screen (up, down, left, right) get no answer.
            default: return S_FALSE;
        }
        if (target < 0) return S_FALSE;
        end->vt = VT_I4;
        end->lVal = target + 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        if (!child) return E_POINTER;
        ::VariantInit(child);
        if (!items_) return E_FAIL;
        for (int item = 0; item < items_->ItemCount(); ++item) {
            if (items_->ItemBoundsOnScreen(item).Contains(Point{static_cast<int>(x), static_cast<int>(y)})) {
                child->vt = VT_I4;
                child->lVal = item + 1;
                return S_OK;
            }
        }
        // A point on no item belongs to the list itself.
        child->vt = VT_I4;
        child->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (!items_) return E_FAIL;
        const int item = ItemOf(child);
        // The list has no default action, which is a different answer from an id that names
        // nothing.
        if (item < 0) return IsSelf(child) ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
        items_->OpenItem(item);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~DashboardAccessible() { Disconnect(); }

    // The item a child id names, or -1.
    int ItemOf(const VARIANT& child) const {
        // Valid ids run from 1 to the item count as it is now: with 3 items, id 3 is item 2 and id
        // 4 gives -1. The count is read at each call because a search or a removal can shorten the
        // list while a client still holds old ids.
        if (!items_ || child.vt != VT_I4 || child.lVal < 1 || child.lVal > items_->ItemCount()) return -1;
        return static_cast<int>(child.lVal) - 1;
    }

    // Starts at 1 for the creator, who gives that reference up through
    // DisconnectDashboardAccessible.
    std::atomic<ULONG> references_{1};
    // Not owned; null once disconnected.
    DashboardItems* items_;
    IAccessible* standard_ = nullptr;
};

DashboardAccessible* CreateDashboardAccessible(DashboardItems& items) { return new DashboardAccessible(items); }

// Null is accepted, for a surface that was never asked for its object. Disconnect comes first
// because Release may delete the object.
void DisconnectDashboardAccessible(DashboardAccessible* accessible) {
    if (!accessible) return;
    accessible->Disconnect();
    accessible->Release();
}

// Unlike the disconnect call, this one needs an object; the caller releases the reference it gets.
IAccessible* AccessibleInterface(DashboardAccessible* accessible) {
    accessible->AddRef();
    return accessible;
}

// Takes nothing from the surface's own reference, so one object can answer any number of requests.
LRESULT DashboardAccessibleResult(DashboardAccessible* accessible, WPARAM wParam) {
    return ::LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(accessible));
}

void NotifyDashboardItemsChanged(HWND window) {
    ::NotifyWinEvent(EVENT_OBJECT_REORDER, window, OBJID_CLIENT, CHILDID_SELF);
}
