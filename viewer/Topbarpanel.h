#pragma once

// The viewer toolbar beside an embedded viewer: commands in the viewer's
// own terms, the choice of remote screen, and the end of the session.
//
// The panel is one window holding one native toolbar (all buttons are
// toolbar buttons, not windows), so an open session costs few window
// handles. Its pictures are drawn in code (ui/Artwork). Under the system
// style the toolbar draws itself natively; under the other styles the panel
// draws the buttons in the style's colours.

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "ui/Handles.h"
#include "ui/StyleManager.h"
#include "ui/WindowBase.h"

class EmbeddedWindow;

// The buttons, left to right (separators not counted).
enum class ViewerButton { CtrlAltDel, Settings, Chat, FileTransfer, Mon1, Mon2, Mon3, Snapshot, Close };
inline constexpr std::array<ViewerButton, 9> kViewerButtons = {
    ViewerButton::CtrlAltDel, ViewerButton::Settings, ViewerButton::Chat,     ViewerButton::FileTransfer,
    ViewerButton::Mon1,       ViewerButton::Mon2,     ViewerButton::Mon3,     ViewerButton::Snapshot,
    ViewerButton::Close};

// A button's caption, hint (empty: none), picture index in the image list
// and toolbar command id.
std::u16string_view ViewerButtonCaption(ViewerButton button);
std::u16string_view ViewerButtonHint(ViewerButton button);
int ViewerButtonImage(ViewerButton button);
int ViewerButtonCommand(ViewerButton button);

// An image list, destroyed once.
struct ImageListTraits : NullIsEmpty<HIMAGELIST, nullptr> {
    static void Close(HIMAGELIST list) noexcept { ::ImageList_Destroy(list); }
};
using UniqueImageList = UniqueResource<ImageListTraits>;

class TfraTopPanel : public WindowBase {
public:
    TfraTopPanel(HWND parent, unsigned dpi);
    ~TfraTopPanel() override;

    // The viewer the buttons act on; set once embedded. Its commands go
    // through the embedding, which knows a viewer that does not answer.
    void SetViewer(EmbeddedWindow& viewer) { viewer_ = &viewer; }
    HWND ViewerWindow() const;

    // Screen 1 always; screen 2 for 2 or 3 reported screens, screen 3 for 3.
    void SetScreenButtons(int monitorCount);
    bool ButtonShown(ViewerButton button) const;

    // Along the top the toolbar keeps margins (3, 3, 3 and 12 at the
    // bottom); along the left it fills the panel.
    void SetAlignWithMargins(bool withMargins);
    // Along the left the buttons stand one below the other.
    void SetVertical(bool vertical);
    void SetDpi(unsigned dpi);

    HWND ToolBar1() const { return toolbar_.Get(); }

    // The click handlers: commands to the viewer window, each sent with a
    // bounded wait (see EmbeddedWindow); results are not looked at.
    void Click(ViewerButton button);
    void CtrlAltDelClick();
    void SettingsClick();
    void ChatClick();
    void FileTransferClick();
    void Mon1Click();
    void Mon2Click();
    void Mon3Click();
    void SnapshotClick();
    // Its owner (the TabSheet) closes the session.
    void CloseClick();
    std::function<void()> onClose;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateToolbar();
    void BuildImages();
    void ApplySizes();
    void PlaceToolbar();
    LRESULT CustomDraw(NMTBCUSTOMDRAW& draw);
    void SendSysCommand(WPARAM code);
    void SendScreen(std::int32_t value);

    EmbeddedWindow* viewer_ = nullptr;
    unsigned dpi_ = 96;
    bool alignWithMargins_ = true;
    int buttonWidth_ = 0;
    // The toolbar uses the image list and the font: it goes first.
    UniqueImageList images_;
    UniqueFont font_;
    UniqueWindow toolbar_;
    StyleSubscription styleSubscription_;
};
