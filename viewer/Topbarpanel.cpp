/*
 * Hosts one native toolbar in a child window and turns its clicks into commands for an embedded
 * viewer. The table of button records feeds captions, hints, pictures and command ids; a
 * WM_COMMAND id is looked up in it and passed through Click to a handler, which sends to the
 * viewer or calls onClose. Changes of size, DPI, margins and orientation all end in PlaceToolbar,
 * which alone positions the toolbar. A DPI or style change also rebuilds the image list. Until
 * SetViewer has been called, the viewer commands do nothing.
 */
#include "viewer/Topbarpanel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/WinString.h"
#include "ui/Artwork.h"
#include "ui/Geometry.h"
#include "ui/PaintHelpers.h"
#include "viewer/EmbeddedWindow.h"

namespace {

constexpr wchar_t kPanelClass[] = L"ZeltoVNCManagerViewerToolbar";

// Sizes at 96 DPI.
constexpr int kButtonWidth = 79;
constexpr int kButtonHeight = 58;
constexpr int kImageSize = 32;
constexpr int kSeparatorWidth = 8;
constexpr int kFontHeight = 14;
constexpr int kCaptionPadding = 10;  // both sides together
constexpr Margins kToolbarMargins{3, 3, 3, 12};

// WM_SYSCOMMAND codes and the screen values the viewer understands.
constexpr WPARAM kCtrlAltDelCode = 110;
constexpr WPARAM kSettingsCode = 1007;
constexpr WPARAM kFileTransferCode = 50100;
constexpr WPARAM kSnapshotCode = 50110;
constexpr WPARAM kChatCode = 50112;
// Goes to SendCopyData beside the screen value, to mark what kind of data that value is.
constexpr ULONG_PTR kScreenChoice = 2;

// A button's id is this plus its enumerator, so the nine buttons take 100 to 108. They must stay
// below kFirstSeparator, or a separator would be taken for a button.
constexpr int kFirstCommand = 100;
// Separators get ids of their own, so that their state can be set too.
constexpr int kFirstSeparator = 200;
// Must equal the number of separators CreateToolbar adds, one after Settings and one after
// Snapshot: SetVertical counts up to it to hide or show them.
constexpr int kSeparatorCount = 2;

// One toolbar button. The image values must run from 0 to the table's size less one, each used
// once, because BuildImages uses them as positions in a vector of that size.
struct ButtonInfo {
    ViewerButton button;
    std::u16string_view caption;
    std::u16string_view hint;
    int image;
    Artwork art;
};

// In the toolbar's order.
constexpr ButtonInfo kButtons[] = {
    {ViewerButton::CtrlAltDel, u"Ctrl-Alt-Del", u"Ctrl-Alt-Del", 4, Artwork::ViewerCtrlAltDel},
    {ViewerButton::Settings, u"Settings", u"Settings", 3, Artwork::ViewerSettings},
    {ViewerButton::Chat, u"Chat", u"Chat", 2, Artwork::ViewerChat},
    {ViewerButton::FileTransfer, u"File Transfer", u"File Transfer", 0, Artwork::ViewerFileTransfer},
    {ViewerButton::Mon1, u"screen 1", u"", 5, Artwork::ViewerScreen1},
    {ViewerButton::Mon2, u"screen2", u"", 6, Artwork::ViewerScreen2},
    {ViewerButton::Mon3, u"screen3", u"", 7, Artwork::ViewerScreen3},
    {ViewerButton::Snapshot, u"Snapshot", u"Snapshot", 8, Artwork::ViewerSnapshot},
    {ViewerButton::Close, u"Close", u"Close", 1, Artwork::ViewerClose},
};

// The search result is dereferenced unchecked, so every ViewerButton needs an entry in kButtons.
const ButtonInfo& InfoOf(ViewerButton button) {
    return *std::find_if(std::begin(kButtons), std::end(kButtons),
                         [&](const ButtonInfo& info) { return info.button == button; });
}

// Null for an id that belongs to no button, such as the separators' 200 and 201; callers test for
// it.
const ButtonInfo* InfoOfCommand(int command) {
    for (const ButtonInfo& info : kButtons) {
        if (ViewerButtonCommand(info.button) == command) return &info;
    }
    return nullptr;
}

// The picture as a premultiplied-alpha image for the image list. It is drawn
// once over black and once over white: where the two differ, the
// background showed through, which gives each pixel's coverage.
UniqueBitmap ArtworkImage(Artwork art, int size, const ArtworkColors& colors) {
    std::uint32_t* onBlack = nullptr;
    std::uint32_t* onWhite = nullptr;
    std::uint32_t* result = nullptr;
    UniqueBitmap black = CreatePixelBitmap(size, size, &onBlack);
    UniqueBitmap white = CreatePixelBitmap(size, size, &onWhite);
    UniqueBitmap image = CreatePixelBitmap(size, size, &result);
    MemoryDc dc;
    // On failure the caller gets an empty bitmap; the bitmaps that were created are released on
    // return.
    if (!black || !white || !image || !dc.Get()) return {};
    const std::size_t count = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    // Only the low 24 bits, the colour channels, are compared later, so the top byte of both
    // backgrounds can stay zero.
    std::fill(onBlack, onBlack + count, 0u);
    std::fill(onWhite, onWhite + count, 0xFFFFFFu);
    const RECT bounds{0, 0, size, size};
    for (HBITMAP target : {black.Get(), white.Get()}) {
        SelectInDc select(dc.Get(), target);
        // GDI may hold drawing calls back in a batch. The flush after this makes sure that the
        // pixels are in memory before the loop below reads them through the raw pointers.
        DrawArtwork(dc.Get(), art, bounds, colors);
        ::GdiFlush();
    }
    for (std::size_t i = 0; i < count; ++i) {
        // An untouched pixel differs by 255 in each channel: 765 / 3 = 255, so alpha is 0. An
        // opaque one is the same on both, so alpha is 255. With 100 on black and 228 on white in
        // each channel the difference is 128, and alpha is 127.
        int shown = 0;  // how much of the background still shows, summed over the channels
        for (int shift = 0; shift < 24; shift += 8) {
            shown += static_cast<int>((onWhite[i] >> shift) & 0xFF) - static_cast<int>((onBlack[i] >> shift) & 0xFF);
        }
        const auto alpha = static_cast<std::uint32_t>(std::clamp(255 - shown / 3, 0, 255));
        std::uint32_t pixel = alpha << 24;
        // Drawn over black, a colour is already multiplied by its coverage, so it is used as it
        // is. Capping it at alpha keeps the premultiplied rule that no channel exceeds alpha,
        // which rounding could break by a step.
        for (int shift = 0; shift < 24; shift += 8) pixel |= std::min((onBlack[i] >> shift) & 0xFF, alpha) << shift;
        result[i] = pixel;
    }
    return image;
}

// The first two colours follow the user's Windows colours at the time of the call; the third is a
// fixed red.
ArtworkColors SystemPictureColors() {
    return {::GetSysColor(COLOR_BTNTEXT), ::GetSysColor(COLOR_HIGHLIGHT), RGB(196, 43, 28)};
}

}  // namespace

std::u16string_view ViewerButtonCaption(ViewerButton button) { return InfoOf(button).caption; }
std::u16string_view ViewerButtonHint(ViewerButton button) { return InfoOf(button).hint; }
int ViewerButtonImage(ViewerButton button) { return InfoOf(button).image; }
// Chat, the third enumerator with value 2, gives 102. InfoOfCommand reverses this by comparing
// ids, so the numbering is defined in one place.
int ViewerButtonCommand(ViewerButton button) { return kFirstCommand + static_cast<int>(button); }

TfraTopPanel::TfraTopPanel(HWND parent, unsigned dpi) : dpi_(dpi) {
    // The toolbar window class must be registered before CreateToolbar asks for it. A static local
    // does this once for the process, however many panels are opened.
    static const bool initialised = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
        return ::InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)initialised;
    CreateParams params;
    params.className = kPanelClass;
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    params.parent = parent;
    // The height of 73 is the top margin 3, the button height 58 and the bottom margin 12.
    params.bounds = RECT{0, 0, ScaleForDpi(1173, dpi), ScaleForDpi(73, dpi)};
    // The panel's own window comes first, because the toolbar is created as its child. A WM_SIZE
    // that arrives before the toolbar exists is harmless: PlaceToolbar returns at once.
    CreateWindowFor(params);
    CreateToolbar();
    // Subscribed last, when the toolbar the callback works on has been created. The callback
    // captures this; as the last member declared, the subscription is destroyed before the
    // toolbar, font and images.
    styleSubscription_ = StyleSubscription([this] {
        BuildImages();
        ::InvalidateRect(Hwnd(), nullptr, TRUE);
        ::InvalidateRect(toolbar_.Get(), nullptr, TRUE);
    });
}

TfraTopPanel::~TfraTopPanel() = default;

void TfraTopPanel::CreateToolbar() {
    // CCS_NORESIZE and CCS_NOPARENTALIGN stop the toolbar from moving or sizing itself, which
    // leaves that to PlaceToolbar, so it can start with no size. TBSTYLE_TRANSPARENT lets the
    // background painted in WM_ERASEBKGND show through.
    toolbar_.Reset(::CreateWindowExW(0, TOOLBARCLASSNAMEW, L"",
                                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                         TBSTYLE_WRAPABLE | TBSTYLE_TRANSPARENT | CCS_NODIVIDER | CCS_NORESIZE |
                                         CCS_NOPARENTALIGN,
                                     0, 0, 0, 0, Hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr));
    HWND bar = toolbar_.Get();
    // Without a toolbar the panel stays an empty strip.
    if (!bar) return;
    ::SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);

    std::vector<TBBUTTON> buttons;
    auto add = [&](const ButtonInfo& info) {
        TBBUTTON b{};
        b.iBitmap = info.image;
        b.idCommand = ViewerButtonCommand(info.button);
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = BTNS_BUTTON;
        buttons.push_back(b);
    };
    int separators = 0;
    auto separator = [&] {
        TBBUTTON b{};
        // For a separator the toolbar reads iBitmap as a width in pixels, not as a picture index.
        b.iBitmap = ScaleForDpi(kSeparatorWidth, dpi_);
        b.idCommand = kFirstSeparator + separators++;
        b.fsStyle = BTNS_SEP;
        buttons.push_back(b);
    };
    // Captions are copied by the toolbar when the buttons are added.
    std::vector<std::wstring> captions;
    // The buttons keep pointers into these strings until they are added. Growing the vector would
    // move the strings, and a short one such as "Chat", stored inside its string object, would
    // leave its pointer dangling.
    captions.reserve(std::size(kButtons));
    for (const ButtonInfo& info : kButtons) {
        captions.push_back(ToWide(info.caption));
        add(info);
        buttons.back().iString = reinterpret_cast<INT_PTR>(captions.back().c_str());
        if (info.button == ViewerButton::Settings || info.button == ViewerButton::Snapshot) separator();
    }
    // The image list is in place before the buttons that refer to it by index.
    BuildImages();
    ::SendMessageW(bar, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    ApplySizes();
    // No screen count is known yet: zero shows screen 1 and hides screens 2 and 3.
    SetScreenButtons(0);
}

// Draws every picture anew at the current DPI and in the active style's colours, then swaps the
// whole list in. If no list can be created, the toolbar keeps the one it has.
void TfraTopPanel::BuildImages() {
    const int size = ScaleForDpi(kImageSize, dpi_);
    HIMAGELIST list = ::ImageList_Create(size, size, ILC_COLOR32, static_cast<int>(std::size(kButtons)), 0);
    if (!list) return;
    const StyleManager& styles = StyleManager::Instance();
    const Palette& palette = styles.Active();
    const ArtworkColors colors = styles.SystemStyleActive()
                                     ? SystemPictureColors()
                                     : PictureColors(palette, palette.buttonText, palette.accent);
    // In the order of the image indices.
    std::vector<const ButtonInfo*> byImage(std::size(kButtons));
    // The image list numbers pictures as they are added, so they are sorted by index first: File
    // Transfer (0), Close (1), Chat (2) and so on, unlike the order on the toolbar.
    for (const ButtonInfo& info : kButtons) byImage[static_cast<std::size_t>(info.image)] = &info;
    for (const ButtonInfo* info : byImage) {
        UniqueBitmap image = ArtworkImage(info->art, size, colors);
        ::ImageList_Add(list, image.Get(), nullptr);
    }
    if (toolbar_) ::SendMessageW(toolbar_.Get(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    // This destroys the previous list, so it has to follow the message that makes the toolbar use
    // the new one.
    images_.Reset(list);
}

// Sets font and button size for the current DPI and places the toolbar. The font comes first
// because the button width depends on the measured captions.
void TfraTopPanel::ApplySizes() {
    HWND bar = toolbar_.Get();
    // The negative height asks for the height of the characters without the font's internal
    // leading.
    font_.Reset(::CreateFontW(-ScaleForDpi(kFontHeight, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                              L"Segoe UI"));
    ::SendMessageW(bar, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
    // All buttons alike: the design's width, or wider when the font at hand
    // needs more room for the longest caption.
    int width = ScaleForDpi(kButtonWidth, dpi_);
    {
        WindowDc screen(nullptr);
        SelectInDc selectFont(screen.Get(), font_.Get());
        for (const ButtonInfo& info : kButtons) {
            const std::wstring caption = ToWide(info.caption);
            SIZE extent{};
            ::GetTextExtentPoint32W(screen.Get(), caption.c_str(), static_cast<int>(caption.size()), &extent);
            // At 96 DPI a longest caption of 75 pixels needs 75 + 10 = 85, more than 79, so every
            // button becomes 85 wide; one of 60 leaves them at 79.
            width = std::max(width, static_cast<int>(extent.cx) + ScaleForDpi(kCaptionPadding, dpi_));
        }
    }
    ::SendMessageW(bar, TB_SETBUTTONWIDTH, 0, MAKELPARAM(width, width));
    ::SendMessageW(bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(width, ScaleForDpi(kButtonHeight, dpi_)));
    buttonWidth_ = width;
    ::SendMessageW(bar, TB_AUTOSIZE, 0, 0);
    PlaceToolbar();
}

void TfraTopPanel::SetDpi(unsigned dpi) {
    if (dpi == dpi_) return;
    // Stored before the two calls, which read it for every size they compute.
    dpi_ = dpi;
    BuildImages();
    ApplySizes();
}

void TfraTopPanel::SetAlignWithMargins(bool withMargins) {
    alignWithMargins_ = withMargins;
    PlaceToolbar();
}

void TfraTopPanel::SetVertical(bool vertical) {
    // A line break after every button stacks them; the separators, which
    // divide a row, are left out of the stack.
    HWND bar = toolbar_.Get();
    for (ViewerButton button : kViewerButtons) {
        const int id = ViewerButtonCommand(button);
        const LRESULT state = ::SendMessageW(bar, TB_GETSTATE, id, 0);
        // TB_GETSTATE gives -1 for an id the toolbar does not have; setting bits in that value
        // would make a nonsense state.
        if (state < 0) continue;
        // Only the wrap bit changes. A hidden screen button keeps its hidden bit and does not
        // reappear when the panel is turned.
        const auto wanted = static_cast<WORD>(vertical ? (state | TBSTATE_WRAP) : (state & ~TBSTATE_WRAP));
        ::SendMessageW(bar, TB_SETSTATE, id, MAKELPARAM(wanted, 0));
    }
    for (int i = 0; i < kSeparatorCount; ++i) {
        ::SendMessageW(bar, TB_HIDEBUTTON, kFirstSeparator + i, MAKELPARAM(vertical, 0));
    }
    ::SendMessageW(bar, TB_AUTOSIZE, 0, 0);
    PlaceToolbar();
    ::InvalidateRect(bar, nullptr, TRUE);
}

// With margins at 96 DPI, a client area of 1173 by 73 puts the toolbar at (3, 3) with a width of
// 1167 and a height of 58. A panel narrower or lower than its margins would give a negative size,
// which is raised to zero.
void TfraTopPanel::PlaceToolbar() {
    if (!toolbar_) return;
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    const Margins m = alignWithMargins_ ? ScaleForDpi(kToolbarMargins, dpi_) : NoMargins();
    // Along the top the toolbar keeps its button height (a lower panel cuts
    // into the bottom margin); along the left it takes the whole height.
    const int height = alignWithMargins_ ? ScaleForDpi(kButtonHeight, dpi_) : client.bottom - m.top - m.bottom;
    ::SetWindowPos(toolbar_.Get(), nullptr, m.left, m.top, std::max(0, static_cast<int>(client.right) - m.left - m.right),
                   std::max(0, height), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Any count other than 2 or 3 leaves screen 1 alone, so 4 hides screens 2 and 3 just as 0 and 1
// do. TB_HIDEBUTTON takes "hide", hence the negated flags.
void TfraTopPanel::SetScreenButtons(int monitorCount) {
    HWND bar = toolbar_.Get();
    const bool mon2 = monitorCount == 2 || monitorCount == 3;
    const bool mon3 = monitorCount == 3;
    ::SendMessageW(bar, TB_HIDEBUTTON, ViewerButtonCommand(ViewerButton::Mon1), MAKELPARAM(FALSE, 0));
    ::SendMessageW(bar, TB_HIDEBUTTON, ViewerButtonCommand(ViewerButton::Mon2), MAKELPARAM(!mon2, 0));
    ::SendMessageW(bar, TB_HIDEBUTTON, ViewerButtonCommand(ViewerButton::Mon3), MAKELPARAM(!mon3, 0));
}

// Asks the toolbar itself, so there is no second record of visibility to keep in step with
// SetScreenButtons.
bool TfraTopPanel::ButtonShown(ViewerButton button) const {
    return ::SendMessageW(toolbar_.Get(), TB_ISBUTTONHIDDEN, ViewerButtonCommand(button), 0) == 0;
}

// The one way from a button to its handler. The switch has no default, so a compiler that checks
// enum switches can point out a new button without a case.
void TfraTopPanel::Click(ViewerButton button) {
    switch (button) {
        case ViewerButton::CtrlAltDel:
            return CtrlAltDelClick();
        case ViewerButton::Settings:
            return SettingsClick();
        case ViewerButton::Chat:
            return ChatClick();
        case ViewerButton::FileTransfer:
            return FileTransferClick();
        case ViewerButton::Mon1:
            return Mon1Click();
        case ViewerButton::Mon2:
            return Mon2Click();
        case ViewerButton::Mon3:
            return Mon3Click();
        case ViewerButton::Snapshot:
            return SnapshotClick();
        case ViewerButton::Close:
            return CloseClick();
    }
}

HWND TfraTopPanel::ViewerWindow() const { return viewer_ ? viewer_->Window() : nullptr; }

// The panel does not own the viewer; a click that comes before one is set is dropped.
void TfraTopPanel::SendSysCommand(WPARAM code) {
    if (viewer_) viewer_->SendSysCommand(code);
}

void TfraTopPanel::CtrlAltDelClick() { SendSysCommand(kCtrlAltDelCode); }
void TfraTopPanel::SettingsClick() { SendSysCommand(kSettingsCode); }
void TfraTopPanel::ChatClick() { SendSysCommand(kChatCode); }
void TfraTopPanel::FileTransferClick() { SendSysCommand(kFileTransferCode); }
void TfraTopPanel::SnapshotClick() { SendSysCommand(kSnapshotCode); }

void TfraTopPanel::SendScreen(std::int32_t value) {
    if (viewer_) viewer_->SendCopyData(kScreenChoice, value, reinterpret_cast<WPARAM>(viewer_->Window()));
}

void TfraTopPanel::Mon1Click() { SendScreen(0); }
void TfraTopPanel::Mon2Click() { SendScreen(1); }
// The viewer numbers its third screen 3, not 2.
void TfraTopPanel::Mon3Click() { SendScreen(3); }

void TfraTopPanel::CloseClick() {
    // Calling an empty std::function would throw, so without an owner's callback the click does
    // nothing.
    if (onClose) onClose();
}

LRESULT TfraTopPanel::CustomDraw(NMTBCUSTOMDRAW& draw) {
    const StyleManager& styles = StyleManager::Instance();
    if (styles.SystemStyleActive()) return CDRF_DODEFAULT;
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            // Asks for a notification per item; without it the item stage below would not be
            // reached.
            return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: {
            const Palette& palette = styles.Active();
            HDC dc = draw.nmcd.hdc;
            const RECT& r = draw.nmcd.rc;
            const bool pressed = (draw.nmcd.uItemState & CDIS_SELECTED) != 0;
            const bool hot = (draw.nmcd.uItemState & CDIS_HOT) != 0;
            // Pressed wins over hover. A button in neither state gets no fill, and the panel's
            // background stays visible behind it.
            if (pressed || hot) {
                FillSolid(dc, r, (pressed ? palette.buttonPressed : palette.buttonHover).Ref());
            }
            const ButtonInfo* info = InfoOfCommand(static_cast<int>(draw.nmcd.dwItemSpec));
            // A separator has no entry in the table; skipping the default drawing leaves it as an
            // empty gap.
            if (!info) return CDRF_SKIPDEFAULT;
            const int image = ScaleForDpi(kImageSize, dpi_);
            const int top = r.top + ScaleForDpi(4, dpi_);
            // At 96 DPI in a button 79 wide and 58 high, the picture starts 4 down and (79 - 32) /
            // 2 = 23 across. The caption starts at 4 + 32 + 2 = 38, which leaves 20 pixels for the
            // 14-pixel font.
            const int left = r.left + (r.right - r.left - image) / 2;
            DrawArtwork(dc, info->art, RECT{left, top, left + image, top + image},
                        PictureColors(palette, palette.buttonText, palette.accent));
            RECT text{r.left + ScaleForDpi(2, dpi_), top + image + ScaleForDpi(2, dpi_), r.right - ScaleForDpi(2, dpi_),
                      r.bottom};
            SelectInDc selectFont(dc, font_.Get());
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, palette.text.Ref());
            const std::wstring caption = ToWide(info->caption);
            ::DrawTextW(dc, caption.c_str(), -1, &text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            // Picture and caption are done, so the toolbar must not draw its own over them.
            return CDRF_SKIPDEFAULT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}

LRESULT TfraTopPanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            PlaceToolbar();
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            ::GetClientRect(Hwnd(), &client);
            const StyleManager& styles = StyleManager::Instance();
            FillSolid(reinterpret_cast<HDC>(wParam), client,
                      styles.SystemStyleActive() ? ::GetSysColor(COLOR_BTNFACE) : styles.Active().window.Ref());
            // Nonzero tells Windows that the background has been erased.
            return 1;
        }
        case WM_COMMAND:
            // lParam names the control that sent the command; those from elsewhere go to the
            // default procedure.
            if (reinterpret_cast<HWND>(lParam) == toolbar_.Get()) {
                if (const ButtonInfo* info = InfoOfCommand(LOWORD(wParam))) Click(info->button);
                return 0;
            }
            break;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            if (header->hwndFrom == toolbar_.Get() && header->code == NM_CUSTOMDRAW) {
                return CustomDraw(*reinterpret_cast<NMTBCUSTOMDRAW*>(lParam));
            }
            if (header->code == TBN_GETINFOTIPW) {
                auto* tip = reinterpret_cast<NMTBGETINFOTIPW*>(lParam);
                const ButtonInfo* info = InfoOfCommand(tip->iItem);
                if (info && tip->pszText && tip->cchTextMax > 0) {
                    const std::wstring hint = ToWide(info->hint);
                    // One place is kept for the terminator: a buffer of 6 takes "Snaps" of
                    // "Snapshot" and a null. The screen buttons' empty hints write just the null,
                    // so no tip appears.
                    const std::size_t length = std::min(hint.size(), static_cast<std::size_t>(tip->cchTextMax - 1));
                    std::copy_n(hint.c_str(), length, tip->pszText);
                    tip->pszText[length] = L'\0';
                }
                return 0;
            }
            break;
        }
        case WM_SETCURSOR:
            if (reinterpret_cast<HWND>(wParam) == toolbar_.Get() && LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                // A child window's default handling offers this message to its parent first; TRUE
                // ends it there, so the toolbar does not put its own cursor back.
                return TRUE;
            }
            break;
        default:
            break;
    }
    return DefaultProcedure(message, wParam, lParam);
}
