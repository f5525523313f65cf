#include "dashboard/DashboardView.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>
// clang-format on

#include <algorithm>

#include "common/WinString.h"
#include "dashboard/uFrmCard.h"
#include "ui/Artwork.h"
#include "ui/Dpi.h"
#include "ui/StyleManager.h"
#include "ui/PopupMenu.h"
#include "ui/TextFit.h"
#include "dashboard/DashboardAccessible.h"
#include "dashboard/SessionFilter.h"

namespace {

// A preview panel is a child window: scrolled under the heading or beside
// the scroll bar, it would show over them (and so would the picture its
// viewer or the Wine frame mirror draws). Its window region keeps it to the
// part of `at` (its place) inside `area`; none when all of it is inside.
void ShowPanelWithin(HWND panel, const Rect& at, const Rect& area) {
    Rect inside{std::max(at.left, area.left) - at.left, std::max(at.top, area.top) - at.top,
                std::min(at.right, area.right) - at.left, std::min(at.bottom, area.bottom) - at.top};
    if (inside.Width() <= 0 || inside.Height() <= 0) inside = Rect{};
    const bool whole = inside == Rect{0, 0, at.Width(), at.Height()};
    UniqueRegion current(::CreateRectRgn(0, 0, 0, 0));
    const int kind = current ? ::GetWindowRgn(panel, current.Get()) : ERROR;
    if (whole) {
        if (kind != ERROR) ::SetWindowRgn(panel, nullptr, TRUE);
        return;
    }
    RECT box{};
    if (kind != ERROR) ::GetRgnBox(current.Get(), &box);
    if ((kind == SIMPLEREGION || kind == NULLREGION) && Rect{box.left, box.top, box.right, box.bottom} == inside) return;
    UniqueRegion region(::CreateRectRgn(inside.left, inside.top, inside.right, inside.bottom));
    if (region && ::SetWindowRgn(panel, region.Get(), TRUE)) region.Release();  // the window owns it now
}

constexpr wchar_t kViewClass[] = L"ZeltoVNCManagerDashboard";
constexpr UINT kDestroyCard = WM_APP + 20;
constexpr UINT kPrepareSearch = WM_APP + 21;

constexpr int kHeaderHeight = 49;     // Panel5
constexpr int kSideMargin = 25;       // FlowPanel1's left and right margins, Panel5's left margin
constexpr int kTileMargin = 3;        // the tile takes the footprint of a card's frame
constexpr int kWheelStep = 60;        // pixels a wheel notch scrolls, at 96 DPI
constexpr int kScrollBarWidth = 12;   // the drawn scroll bar, at 96 DPI
constexpr int kMinThumb = 24;
constexpr int kCornerRadius = 8;
constexpr int kSearchWidth = 280;     // the search box, at the heading's right end
constexpr int kSearchHeight = 28;
constexpr int kUndoBarHeight = 36;    // "Session ... removed. Undo"
constexpr int kUndoSeconds = 10;
constexpr UINT_PTR kUndoTimer = 1;
constexpr int kNoticePadding = 10;    // inside the notice band
constexpr int kNoticeGap = 12;        // below it

const Palette& Colors() { return StyleManager::Instance().Active(); }

void FillSolid(HDC dc, const Rect& r, Color color) {
    UniqueBrush brush(::CreateSolidBrush(color.Ref()));
    const RECT rect{r.left, r.top, r.right, r.bottom};
    ::FillRect(dc, &rect, brush.Get());
}

void FillRounded(HDC dc, const Rect& r, int radius, Color fill, Color border) {
    UniqueBrush brush(::CreateSolidBrush(fill.Ref()));
    UniquePen pen(::CreatePen(PS_SOLID, 1, border.Ref()));
    SelectInDc selectBrush(dc, brush.Get());
    SelectInDc selectPen(dc, pen.Get());
    ::RoundRect(dc, r.left, r.top, r.right, r.bottom, radius, radius);
}

void FillBackground(HDC dc, const Rect& r, const Palette& palette) {
    if (!palette.gradients) {
        FillSolid(dc, r, palette.surface);
        return;
    }
    // A soft vertical gradient, in bands.
    constexpr int kBands = 32;
    for (int i = 0; i < kBands; ++i) {
        const int top = r.top + r.Height() * i / kBands;
        const int bottom = r.top + r.Height() * (i + 1) / kBands;
        FillSolid(dc, Rect{r.left, top, r.right, bottom}, Mix(palette.window, palette.surface, 255 * i / kBands));
    }
}

void DrawTextIn(HDC dc, std::u16string_view text, const Rect& r, Color color, HFONT font, UINT format) {
    SelectInDc selectFont(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, color.Ref());
    RECT rect{r.left, r.top, r.right, r.bottom};
    const std::wstring wide = ToWide(text);
    if (format & DT_VCENTER && !(format & DT_SINGLELINE)) {
        // Word-wrapped and vertically centred: measure first.
        RECT measured = rect;
        ::DrawTextW(dc, wide.c_str(), -1, &measured, format | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        if (height < r.Height()) rect.top += (r.Height() - height) / 2;
    }
    ::DrawTextW(dc, wide.c_str(), -1, &rect, format | DT_NOPREFIX);
}

// Lines of text centred in a box, wrapped at words; text that does not fit
// ends in "…" rather than being cut off without a sign.
void DrawFittedLines(HDC dc, std::u16string_view text, const Rect& r, Color color, HFONT font) {
    SelectInDc selectFont(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    const int lineHeight = std::max<int>(1, metrics.tmHeight);
    const int maxLines = std::max(1, r.Height() / lineHeight);
    const FittedText fitted = FitTextLines(text, r.Width(), maxLines, [dc](std::u16string_view piece) {
        const std::wstring wide = ToWide(piece);
        SIZE size{};
        ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
    });
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, color.Ref());
    int top = r.top + (r.Height() - lineHeight * static_cast<int>(fitted.lines.size())) / 2;
    for (const std::u16string& line : fitted.lines) {
        RECT lineRect{r.left, top, r.right, top + lineHeight};
        const std::wstring wide = ToWide(line);
        ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &lineRect, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        top += lineHeight;
    }
}

Rect Scaled(const Rect& r, unsigned dpi) {
    return Rect{ScaleForDpi(r.left, dpi), ScaleForDpi(r.top, dpi), ScaleForDpi(r.right, dpi),
                ScaleForDpi(r.bottom, dpi)};
}

ArtworkColors PictureColors(const Palette& palette, Color accent) {
    return ArtworkColors{palette.text.Ref(), accent.Ref(), palette.strike.Ref()};
}

}  // namespace

// What a screen reader learns of the items: names, places, focus.
class DashboardView::AccessibleItems : public DashboardItems {
public:
    explicit AccessibleItems(DashboardView& view) : view_(view) {}
    HWND Window() const override { return view_.Hwnd(); }
    int ItemCount() const override { return static_cast<int>(view_.FlowCount()) + 1; }
    std::u16string ItemName(int item) const override {
        return item == 0 ? std::u16string(u"Create new session") : view_.CardAt(static_cast<std::size_t>(item) - 1).SessionName();
    }
    std::u16string ItemDescription(int item) const override {
        if (item == 0) return u"Opens the editor for a new session";
        const TfrmCard& card = view_.CardAt(static_cast<std::size_t>(item) - 1);
        const CardState& state = card.State();
        std::u16string text(HostLineOf(card.CardSettings));
        if (state.online) text += u", online";
        if (state.offline) text += u", offline";
        if (state.encryption) text += u", encryption selected";
        if (state.viewOnly) text += u", view only";
        return text;
    }
    Rect ItemBoundsOnScreen(int item) const override { return view_.ItemBoundsOnScreen(item); }
    int FocusedItem() const override { return ::GetFocus() == view_.Hwnd() ? view_.FocusedItem() : -1; }
    void FocusItem(int item) override {
        ::SetFocus(view_.Hwnd());
        view_.SetFocusedItem(item);
    }
    void OpenItem(int item) override { view_.ActivateItem(item); }

private:
    DashboardView& view_;
};

DashboardAccessible* DashboardView::Accessible() {
    if (!accessible_) {
        accessibleItems_ = std::make_unique<AccessibleItems>(*this);
        accessible_ = CreateDashboardAccessible(*accessibleItems_);
    }
    return accessible_;
}

Rect DashboardView::ItemBoundsOnScreen(int index) const {
    Rect r = ItemRect(index);
    const Rect view = ViewRect();
    if (r.Width() == 0 || r.bottom <= view.top || r.top >= view.bottom) return {};
    POINT topLeft{r.left, r.top};
    ::ClientToScreen(Hwnd(), &topLeft);
    return r.Offset(topLeft.x - r.left, topLeft.y - r.top);
}

DashboardView::DashboardView(HWND parent) {
    dpi_ = DpiOf(parent);
    CreateParams params;
    params.className = kViewClass;
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP;
    params.parent = parent;
    params.bounds = RECT{0, 0, 100, 100};
    CreateWindowFor(params);

    tooltip_.Reset(::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Hwnd(), nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = Hwnd();
    tool.uId = 1;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(tooltip_.Get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Several lines (a card's name and address) need a width to wrap at.
    ::SendMessageW(tooltip_.Get(), TTM_SETMAXTIPWIDTH, 0, ScaleForDpi(480, dpi_));

    styleSubscription_ = StyleSubscription([this] { ::InvalidateRect(Hwnd(), nullptr, FALSE); });
    Realign();
}

DashboardView::~DashboardView() {
    DisconnectDashboardAccessible(accessible_);
    styleSubscription_.Reset();
    tooltip_.Reset();
    flow_.clear();
    cards_.clear();
}

void DashboardView::SetDpi(unsigned dpi) {
    dpi_ = dpi;
    fonts_.clear();
    Realign();
}

HFONT DashboardView::Font(const wchar_t* face, int pixelsAt96, bool bold) const {
    const std::wstring key = std::wstring(face) + L"|" + std::to_wstring(pixelsAt96) + (bold ? L"b" : L"");
    for (const auto& [known, font] : fonts_) {
        if (known == key) return font.Get();
    }
    UniqueFont font(::CreateFontW(-ScaleForDpi(pixelsAt96, dpi_), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                                  FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, face));
    HFONT handle = font.Get();
    fonts_.emplace_back(key, std::move(font));
    return handle;
}

TfrmCard& DashboardView::AdoptCard(std::unique_ptr<TfrmCard> card) {
    TfrmCard& adopted = *card;
    cards_.push_back(std::move(card));
    order_.push_back(&adopted);
    // A new card shows even when it does not match the search: the user
    // just made it.
    flowIndex_[&adopted] = static_cast<int>(flow_.size()) + 1;
    flow_.push_back(&adopted);
    appliedQuery_.clear();  // the flow now holds a card the search did not choose
    return adopted;
}

void DashboardView::HideCard(TfrmCard& card) {
    const auto inOrder = std::find(order_.begin(), order_.end(), &card);
    if (inOrder == order_.end()) return;
    order_.erase(inOrder);
    const auto found = std::find(flow_.begin(), flow_.end(), &card);
    if (found != flow_.end()) flow_.erase(found);
    RebuildFlowIndex();
    hover_ = Hit{};
    Realign();
}

std::vector<std::u16string> DashboardView::SessionsInPreview() const {
    std::vector<std::u16string> names;
    for (const TfrmCard* card : order_) {
        if (card->InPreview()) names.push_back(card->SessionName());
    }
    return names;
}

void DashboardView::RebuildFlowIndex() {
    flowIndex_.clear();
    for (std::size_t i = 0; i < flow_.size(); ++i) flowIndex_[flow_[i]] = static_cast<int>(i) + 1;
    focus_ = std::clamp(focus_, 0, static_cast<int>(flow_.size()));
}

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
    if (matched == flow_ && scrollY_ == 0 && focus_ == firstFocus) return;
    flow_ = std::move(matched);
    RebuildFlowIndex();
    focus_ = flow_.empty() ? 0 : 1;
    hover_ = Hit{};
    scrollY_ = 0;
    Realign();
}

void DashboardView::PrepareSearchSoon() { ::PostMessageW(Hwnd(), kPrepareSearch, 0, 0); }

bool DashboardView::OpenFirstMatch() {
    if (flow_.empty()) return false;
    flow_.front()->RelativePanel2Click();
    return true;
}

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
    if (index == focus_) {
        ScrollIntoView(index);
        return;
    }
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

void DashboardView::ActivateItem(int index) {
    if (index == 0) {
        if (onAddSession) onAddSession();
        return;
    }
    if (index < 1 || static_cast<std::size_t>(index) > flow_.size()) return;
    flow_[static_cast<std::size_t>(index) - 1]->RelativePanel2Click();
}

POINT DashboardView::MenuPointFor(int index) const {
    const Rect r = ItemRect(index);
    POINT point{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    ::ClientToScreen(Hwnd(), &point);
    return point;
}

void DashboardView::ShowCardMenu(TfrmCard& card, POINT screenPoint) {
    // The card may be removed by its own menu: act on the name, not on it.
    TfrmCard* target = &card;
    ShowPopupMenu(Hwnd(), screenPoint,
                  {
                      MenuItem{u"Open", [target] { target->RelativePanel2Click(); }, {}},
                      MenuItem{u"Edit", [target] { target->imgSettingsClick(); }, {}},
                      MenuItem{u"Duplicate", [target] { target->DuplicateClick(); }, {}},
                      MenuItem{u"Remove", [target] { target->imgRemoveClick(); }, {}},
                  });
}

bool DashboardView::OnKey(UINT key) {
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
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
        case VK_SPACE:
            ActivateItem(focus_);
            return true;
        case VK_ESCAPE:
            if (search_.empty()) return false;
            SetSearchText(u"");
            return true;
        case VK_APPS:
        case VK_F10:
            if (key == VK_F10 && !shift) return false;
            if (focus_ >= 1) ShowCardMenu(*flow_[static_cast<std::size_t>(focus_) - 1], MenuPointFor(focus_));
            return true;
        case 'Z':
            if (!control || !undo_) return false;
            Undo();
            return true;
        case 'F':
            if (!control) return false;
            if (onTypeToSearch) onTypeToSearch(u"");
            return true;
        default:
            return false;
    }
}

void DashboardView::DestroyCardLater(TfrmCard& card) {
    // The card's own handler may still be running: destroy it from the
    // message queue. A view that is gone takes the message with it.
    ::PostMessageW(Hwnd(), kDestroyCard, 0, reinterpret_cast<LPARAM>(&card));
}

int DashboardView::HeaderHeight() const {
    const int undoBar = undo_ ? ScaleForDpi(kUndoBarHeight + kNoticeGap, dpi_) : 0;
    return ScaleForDpi(kHeaderHeight, dpi_) + noticeHeight_ + undoBar;
}

void DashboardView::OfferUndo(std::u16string text, std::function<void()> undo) {
    undoText_ = std::move(text);
    undo_ = std::move(undo);
    ::SetTimer(Hwnd(), kUndoTimer, kUndoSeconds * 1000, nullptr);
    Realign();
}

void DashboardView::HideUndo() {
    ::KillTimer(Hwnd(), kUndoTimer);
    if (!undo_) return;
    undo_ = nullptr;
    undoText_.clear();
    Realign();
}

void DashboardView::Undo() {
    std::function<void()> undo = std::move(undo_);
    HideUndo();
    if (undo) undo();
}

Rect DashboardView::UndoBarRect() const {
    if (!undo_) return {};
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    const int side = ScaleForDpi(kSideMargin, dpi_);
    const int top = ScaleForDpi(kHeaderHeight, dpi_) + noticeHeight_;
    return Rect{side, top, std::max<int>(side, UsableRight() - side), top + ScaleForDpi(kUndoBarHeight, dpi_)};
}

Rect DashboardView::UndoLinkRect() const {
    const Rect bar = UndoBarRect();
    if (bar.Width() == 0) return {};
    const int width = ScaleForDpi(80, dpi_);
    return Rect{bar.right - width, bar.top, bar.right, bar.bottom};
}

int DashboardView::OrderOf(const TfrmCard& card) const {
    const auto found = std::find(order_.begin(), order_.end(), &card);
    return found == order_.end() ? -1 : static_cast<int>(found - order_.begin());
}

TfrmCard& DashboardView::AdoptCardAt(std::unique_ptr<TfrmCard> card, int orderPosition) {
    TfrmCard& adopted = AdoptCard(std::move(card));
    order_.pop_back();
    const int at = std::clamp(orderPosition, 0, static_cast<int>(order_.size()));
    order_.insert(order_.begin() + at, &adopted);
    ApplySearch();  // the flow follows the order again
    return adopted;
}

void DashboardView::SetNotice(std::u16string text) {
    notice_ = std::move(text);
    Realign();
}

Rect DashboardView::NoticeRect() const {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    const int side = ScaleForDpi(kSideMargin, dpi_);
    const int top = ScaleForDpi(kHeaderHeight, dpi_);
    return Rect{side, top, std::max<int>(side, UsableRight() - side), top + noticeHeight_ - ScaleForDpi(kNoticeGap, dpi_)};
}

int DashboardView::MeasureNoticeHeight() const {
    if (notice_.empty()) return 0;
    const int padding = ScaleForDpi(kNoticePadding, dpi_);
    const int width = std::max(1, UsableRight() - 2 * ScaleForDpi(kSideMargin, dpi_) - 2 * padding);
    HDC dc = ::GetDC(Hwnd());
    SelectInDc font(dc, Font(L"Segoe UI", 14, false));
    RECT measured{0, 0, width, 0};
    const std::wstring text = ToWide(notice_);
    ::DrawTextW(dc, text.c_str(), -1, &measured, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    ::ReleaseDC(Hwnd(), dc);
    return (measured.bottom - measured.top) + 2 * padding + ScaleForDpi(kNoticeGap, dpi_);
}

Rect DashboardView::ViewRect() const {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    return Rect{0, std::min<int>(HeaderHeight(), client.bottom), client.right, client.bottom};
}

void DashboardView::Realign() {
    const bool barBefore = scrollBarShown_;
    const int side = ScaleForDpi(kSideMargin, dpi_);
    std::vector<FlowItem> items;
    items.reserve(flow_.size() + 1);
    const int tileMargin = ScaleForDpi(kTileMargin, dpi_);
    items.push_back(FlowItem{Size{ScaleForDpi(kNewSessionTileSize.width, dpi_), ScaleForDpi(kNewSessionTileSize.height, dpi_)},
                             Margins{tileMargin, tileMargin, tileMargin, tileMargin}, true});
    const Size cardSize{ScaleForDpi(kCardSize.width, dpi_), ScaleForDpi(kCardSize.height, dpi_)};
    for (std::size_t i = 0; i < flow_.size(); ++i) items.push_back(FlowItem{cardSize, NoMargins(), true});
    // Beside the scroll bar when the cards overflow the view. A wider flow is
    // never taller, so the bar's present state is tried first: a long list
    // that keeps its bar is laid out once.
    const auto overflows = [&](bool bar) {
        scrollBarShown_ = bar;
        noticeHeight_ = MeasureNoticeHeight();
        arrangement_ = ArrangeFlow(Rect{side, 0, std::max<int>(side + 1, UsableRight() - side), 0}, items);
        return arrangement_.contentHeight > ViewRect().Height();
    };
    const bool overflow = overflows(barBefore);
    if (barBefore && !overflow) {
        overflows(false);  // fits beside the bar, so fits without it
    } else if (!barBefore && overflow) {
        overflows(true);
    }
    scrollY_ = std::clamp(scrollY_, 0, MaxScroll());
    if (!scrollBarShown_) {  // gone, perhaps under the pointer or mid-drag
        thumbHot_ = false;
        EndThumbDrag();
    }
    MovePreviewPanels();
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
    if (accessible_) NotifyDashboardItemsChanged(Hwnd());
    if (scrollBarShown_ != barBefore && onResized) onResized();
}

int DashboardView::UsableRight() const {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    return std::max(0, static_cast<int>(client.right) - (scrollBarShown_ ? ScaleForDpi(kScrollBarWidth, dpi_) : 0));
}

int DashboardView::MaxScroll() const { return std::max(0, arrangement_.contentHeight - ViewRect().Height()); }

ScrollBarGeometry DashboardView::ScrollBar() const {
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    const Rect view = ViewRect();
    return LayOutScrollBar(Rect{view.left, view.top, client.right, view.bottom}, ScaleForDpi(kScrollBarWidth, dpi_),
                           arrangement_.contentHeight, scrollY_, ScaleForDpi(kMinThumb, dpi_));
}

void DashboardView::InvalidateScrollBar() {
    if (!scrollBarShown_) return;
    const Rect track = ScrollBar().track;
    const RECT area{track.left, track.top, track.right, track.bottom};
    ::InvalidateRect(Hwnd(), &area, FALSE);
}

void DashboardView::RedrawScrollBar() {
    if (!scrollBarShown_) return;
    const Rect track = ScrollBar().track;
    const RECT area{track.left, track.top, track.right, track.bottom};
    HDC dc = ::GetDC(Hwnd());
    {
        BufferedPaint buffer(dc, area);
        PaintScrollBar(buffer.Dc());
    }
    ::ReleaseDC(Hwnd(), dc);
}

void DashboardView::PaintScrollBar(HDC dc) const {
    if (!scrollBarShown_) return;
    const Palette& palette = Colors();
    const ScrollBarGeometry bar = ScrollBar();
    FillSolid(dc, bar.track, Mix(palette.surface, palette.mutedText, 40));
    // The thumb stands out from the surface as a control part must (3:1);
    // the accent while it is held or the pointer is on it.
    const Color thumb = (draggingThumb_ || thumbHot_) ? palette.accent
                                                      : WithContrast(Mix(palette.surface, palette.mutedText, 160), palette.surface, 3.0);
    const int inset = ScaleForDpi(2, dpi_);
    FillRounded(dc, bar.thumb.Inset(inset, inset), ScaleForDpi(4, dpi_), thumb, thumb);
}

// A press on the bar: the thumb is taken for dragging, the track pages
// toward the press. True when the press was the bar's.
bool DashboardView::PressScrollBar(Point point) {
    if (!scrollBarShown_) return false;
    const ScrollBarGeometry bar = ScrollBar();
    if (!bar.track.Contains(point)) return false;
    if (bar.thumb.Contains(point)) {
        draggingThumb_ = true;
        dragGrip_ = point.y - bar.thumb.top;
        ::SetCapture(Hwnd());
        InvalidateScrollBar();
    } else {
        ScrollTo(scrollY_ + PageDirectionAt(bar, point) * ViewRect().Height());
    }
    return true;
}

void DashboardView::DragThumb(Point point) {
    const ScrollBarGeometry bar = ScrollBar();
    ScrollTo(OffsetForThumbTop(bar, point.y - dragGrip_, arrangement_.contentHeight, ViewRect().Height()));
}

void DashboardView::EndThumbDrag() {
    if (!draggingThumb_) return;
    draggingThumb_ = false;
    if (::GetCapture() == Hwnd()) ::ReleaseCapture();
    InvalidateScrollBar();
}

void DashboardView::SetThumbHot(bool hot) {
    if (hot == thumbHot_) return;
    thumbHot_ = hot;
    InvalidateScrollBar();
}

void DashboardView::ScrollTo(int offset) {
    const Rect view = ViewRect();
    offset = std::clamp(offset, 0, MaxScroll());
    if (offset == scrollY_) return;
    const int delta = scrollY_ - offset;
    scrollY_ = offset;
    // The cards move; the scroll bar beside them is drawn again in place.
    // A style whose surface is a gradient over the window is painted anew:
    // moved bits would carry the gradient along and leave a seam.
    const RECT area{view.left, view.top, UsableRight(), view.bottom};
    if (Colors().gradients) {
        ::InvalidateRect(Hwnd(), &area, FALSE);
        InvalidateScrollBar();
    } else {
        ::ScrollWindowEx(Hwnd(), 0, delta, &area, &area, nullptr, nullptr, SW_INVALIDATE | SW_SCROLLCHILDREN);
        // Drawn at once: invalidated, the bar's strip would join the band
        // that scrolled into view in one bounding rectangle, and every
        // card in view would be painted again.
        RedrawScrollBar();
    }
    MovePreviewPanels();
}

Rect DashboardView::ItemRect(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= arrangement_.bounds.size()) return {};
    return arrangement_.bounds[static_cast<std::size_t>(index)].Offset(0, HeaderHeight() - scrollY_);
}

Rect DashboardView::CardBounds(const TfrmCard& card) const {
    const auto found = flowIndex_.find(&card);
    return found == flowIndex_.end() ? Rect{} : ItemRect(found->second);
}

void DashboardView::InvalidateCard(const TfrmCard& card) {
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
    for (TfrmCard* card : order_) {
        if (!card->PreviewPanel()) continue;
        const Rect r = CardBounds(*card);
        if (r.Width() == 0) {  // the search hides the card
            ShowOwnWindow(card->PreviewPanel(), false);
            continue;
        }
        const Rect at = preview.Offset(r.left, r.top);
        PlaceOwnWindow(card->PreviewPanel(), nullptr, at.left, at.top, at.Width(), at.Height(),
                       SWP_NOZORDER | SWP_SHOWWINDOW);
        ShowPanelWithin(card->PreviewPanel(), at, cardsArea);
    }
}

DashboardView::Hit DashboardView::HitTest(Point point) const {
    const Rect view = ViewRect();
    if (!view.Contains(point)) return {};
    const int contentY = point.y - HeaderHeight() + scrollY_;
    const auto [first, last] = ItemsInBand(arrangement_, contentY, contentY + 1);
    for (std::size_t i = first; i < last; ++i) {
        const Rect r = ItemRect(static_cast<int>(i));
        if (!r.Contains(point)) continue;
        if (i == 0) return Hit{0, CardPart::Background};
        const TfrmCard& card = *flow_[i - 1];
        const Point at96{MulDiv(point.x - r.left, 96, static_cast<int>(dpi_)),
                         MulDiv(point.y - r.top, 96, static_cast<int>(dpi_))};
        const CardPart part = HitTestCard(card.State(), at96);
        if (part != CardPart::None) return Hit{static_cast<int>(i), part};
    }
    return {};
}

std::wstring DashboardView::HintOf(Hit hit) const {
    if (hit.index <= 0) return {};
    const CardState& state = flow_[static_cast<std::size_t>(hit.index) - 1]->State();
    switch (hit.part) {
        case CardPart::Remove: return L"Remove card";
        case CardPart::Settings: return L"Settings";
        case CardPart::OpenMark: return L"The session is open in its tab";
        case CardPart::Encryption: return state.encryption ? L"Encryption selected" : L"Unencrypted";
        case CardPart::Input: return state.viewOnly ? L"ViewOnly" : L"Input allowed";
        case CardPart::Name:
        case CardPart::Host:
        case CardPart::Background: {
            // The whole name and address, which the card may show shortened.
            const TfrmCard& card = *flow_[static_cast<std::size_t>(hit.index) - 1];
            if (state.inPreview) return ToWide(card.SessionName());
            return ToWide(card.SessionName() + u"\n" + std::u16string(HostLineOf(card.CardSettings)));
        }
        default: return {};
    }
}

void DashboardView::SetHover(Hit hit) {
    if (hit == hover_) return;
    const Hit previous = hover_;
    hover_ = hit;
    for (const Hit& changed : {previous, hit}) {
        const Rect r = ItemRect(changed.index);
        const RECT rect{r.left, r.top, r.right, r.bottom};
        if (changed.index >= 0) ::InvalidateRect(Hwnd(), &rect, FALSE);
    }
    // The tooltip follows the part under the mouse.
    tooltipText_ = HintOf(hit);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = Hwnd();
    tool.uId = 1;
    if (!tooltipText_.empty() && hit.index > 0) {
        const Rect item = ItemRect(hit.index);
        const Rect part = Scaled(CardPartRect(hit.part), dpi_).Offset(item.left, item.top);
        tool.rect = RECT{part.left, part.top, part.right, part.bottom};
    }
    ::SendMessageW(tooltip_.Get(), TTM_POP, 0, 0);
    ::SendMessageW(tooltip_.Get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void DashboardView::ClickAt(Point point) {
    if (undo_ && UndoLinkRect().Contains(point)) {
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
    switch (ActionOf(hit.part)) {
        case CardAction::Open: card.RelativePanel2Click(); break;
        case CardAction::Remove: card.imgRemoveClick(); break;
        case CardAction::Settings: card.imgSettingsClick(); break;
        case CardAction::None: break;
    }
}

void DashboardView::PaintFocusRing(HDC dc, const Rect& item) const {
    // The item the keyboard is on: a ring in the accent colour, inside the
    // item's frame so that it never overlaps a neighbour.
    const int inset = ScaleForDpi(1, dpi_);
    const int width = std::max(2, ScaleForDpi(2, dpi_));
    UniquePen pen(::CreatePen(PS_SOLID, width, Colors().accent.Ref()));
    SelectInDc selectPen(dc, pen.Get());
    SelectInDc selectBrush(dc, ::GetStockObject(NULL_BRUSH));
    const int radius = ScaleForDpi(kCornerRadius, dpi_);
    ::RoundRect(dc, item.left + inset + width / 2, item.top + inset + width / 2, item.right - inset - width / 2 + 1,
                item.bottom - inset - width / 2 + 1, radius, radius);
}

void DashboardView::PaintTile(HDC dc, const Rect& r, bool hover) const {
    const Palette& palette = Colors();
    FillRounded(dc, r, ScaleForDpi(kCornerRadius, dpi_), hover ? palette.cardHover : palette.card,
                hover ? palette.accent : palette.cardBorder);
    // Image3: the plus sign at the tile's top right; Label1 centred at the top.
    const int plus = ScaleForDpi(52, dpi_);
    const RECT plusRect{r.right - plus, r.top, r.right, r.top + plus};
    const Rect inner{plusRect.left + ScaleForDpi(8, dpi_), plusRect.top + ScaleForDpi(8, dpi_),
                     plusRect.right - ScaleForDpi(8, dpi_), plusRect.bottom - ScaleForDpi(8, dpi_)};
    DrawArtwork(dc, Artwork::PlusInCircle, RECT{inner.left, inner.top, inner.right, inner.bottom},
                PictureColors(palette, palette.accent));
    const int labelWidth = ScaleForDpi(169, dpi_);
    const int margin = ScaleForDpi(24, dpi_);
    const Rect label = Rect::FromSize(r.left + (r.Width() - labelWidth) / 2, r.top + margin, labelWidth,
                                      ScaleForDpi(89, dpi_) + ScaleForDpi(40, dpi_));
    DrawTextIn(dc, u"Create new session", label, palette.text, Font(L"Segoe UI", 24, true),
               DT_CENTER | DT_WORDBREAK | DT_VCENTER);
}

void DashboardView::PaintCard(HDC dc, const TfrmCard& card, const Rect& r, CardPart hover) const {
    const Palette& palette = Colors();
    const CardState& s = card.State();
    const auto part = [&](CardPart p) { return Scaled(CardPartRect(p), dpi_).Offset(r.left, r.top); };
    const auto picture = [&](CardPart p, Artwork art, Color accent) {
        const Rect pr = part(p);
        DrawArtwork(dc, art, RECT{pr.left, pr.top, pr.right, pr.bottom}, PictureColors(palette, accent));
    };
    const bool hot = hover != CardPart::None && ActionOf(hover) == CardAction::Open;
    FillRounded(dc, part(CardPart::Background), ScaleForDpi(kCornerRadius, dpi_), hot ? palette.cardHover : palette.card,
                hot ? palette.accent : palette.cardBorder);

    if (s.name) {
        DrawFittedLines(dc, card.SessionName(), part(CardPart::Name), palette.text, Font(L"Segoe UI Semibold", 24, true));
    }
    if (s.host) {
        DrawTextIn(dc, HostLineOf(card.CardSettings), part(CardPart::Host), palette.mutedText,
                   Font(L"Segoe UI", 16, false), DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    if (s.previewName) {
        DrawTextIn(dc, card.SessionName(), part(CardPart::PreviewName), palette.text, Font(L"Segoe UI", 14, false),
                   DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    if (s.openMark) {
        // A pill in the accent colour: the session runs in its tab.
        const Rect mark = part(CardPart::OpenMark);
        FillRounded(dc, mark, mark.Height(), palette.accent, palette.accent);
        DrawTextIn(dc, u"Open", mark, palette.accentText, Font(L"Segoe UI", 12, true),
                   DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
    if (s.online) picture(CardPart::Status, Artwork::Online, palette.online);
    if (s.offline) picture(CardPart::Status, Artwork::Offline, palette.offline);
    if (s.encryption) picture(CardPart::Encryption, Artwork::Encrypted, palette.accent);
    if (s.unencrypted) picture(CardPart::Encryption, Artwork::Unencrypted, palette.mutedText);
    if (s.full) picture(CardPart::Input, Artwork::InputAllowed, palette.accent);
    if (s.viewOnly) picture(CardPart::Input, Artwork::ViewOnly, palette.mutedText);
    if (s.remove) {
        if (hover == CardPart::Remove) FillRounded(dc, part(CardPart::Remove), ScaleForDpi(6, dpi_), palette.buttonHover, palette.buttonHover);
        picture(CardPart::Remove, Artwork::Remove, palette.strike);
    }
    if (s.settings) {
        if (hover == CardPart::Settings) FillRounded(dc, part(CardPart::Settings), ScaleForDpi(6, dpi_), palette.buttonHover, palette.buttonHover);
        picture(CardPart::Settings, Artwork::Settings, palette.accent);
    }
}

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
               palette.text, Font(L"Segoe UI", 24, true), DT_LEFT | DT_SINGLELINE | DT_VCENTER);

    if (!notice_.empty()) {
        const Rect band = NoticeRect();
        FillRounded(dc, band, ScaleForDpi(kCornerRadius, dpi_), palette.card, palette.strike);
        const int padding = ScaleForDpi(kNoticePadding, dpi_);
        DrawTextIn(dc, notice_, Rect{band.left + padding, band.top + padding, band.right - padding, band.bottom - padding},
                   palette.text, Font(L"Segoe UI", 14, false), DT_LEFT | DT_WORDBREAK);
    }

    if (undo_) {
        const Rect bar = UndoBarRect();
        FillRounded(dc, bar, ScaleForDpi(kCornerRadius, dpi_), palette.card, palette.accent);
        const int padding = ScaleForDpi(kNoticePadding, dpi_);
        const Rect link = UndoLinkRect();
        DrawTextIn(dc, undoText_, Rect{bar.left + padding, bar.top, link.left, bar.bottom}, palette.text,
                   Font(L"Segoe UI", 14, false), DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        DrawTextIn(dc, u"Undo", link, palette.accent, Font(L"Segoe UI", 14, true), DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }

    const Rect view = ViewRect();
    const int top = std::max<int>(area.top, view.top);
    const int bottom = std::min<int>(area.bottom, view.bottom);
    if (top >= bottom) return 0;
    const int save = ::SaveDC(dc);
    ::IntersectClipRect(dc, view.left, view.top, UsableRight(), view.bottom);
    const auto [first, last] = ItemsInBand(arrangement_, top - header + scrollY_, bottom - header + scrollY_);
    std::size_t painted = 0;
    const bool focused = ::GetFocus() == Hwnd();
    for (std::size_t i = first; i < last; ++i) {
        const Rect r = ItemRect(static_cast<int>(i));
        if (i == 0) {
            PaintTile(dc, r, hover_.index == 0);
        } else {
            PaintCard(dc, *flow_[i - 1], r, hover_.index == static_cast<int>(i) ? hover_.part : CardPart::None);
            ++painted;
        }
        if (focused && static_cast<int>(i) == focus_) PaintFocusRing(dc, r);
    }
    ::RestoreDC(dc, save);
    PaintScrollBar(dc);
    return painted;
}

LRESULT DashboardView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(Hwnd(), &paint);
            {
                BufferedPaint buffer(dc, paint.rcPaint);
                PaintInto(buffer.Dc(), paint.rcPaint);
            }
            ::EndPaint(Hwnd(), &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_SIZE:
            Realign();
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
                case SB_BOTTOM: target = arrangement_.contentHeight; break;
                default: break;
            }
            ScrollTo(target);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam);
            ScrollTo(scrollY_ - notches * ScaleForDpi(kWheelStep, dpi_) / WHEEL_DELTA);
            return 0;
        }
        case WM_MOUSEMOVE: {
            const Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (draggingThumb_) {
                DragThumb(point);
                return 0;
            }
            if (!tracking_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Hwnd(), 0};
                tracking_ = ::TrackMouseEvent(&track) != FALSE;
            }
            SetThumbHot(scrollBarShown_ && ScrollBar().thumb.Contains(point));
            SetHover(HitTest(point));
            return 0;
        }
        case WM_MOUSELEAVE:
            tracking_ = false;
            SetThumbHot(false);
            SetHover(Hit{});
            return 0;
        case WM_CAPTURECHANGED:
            if (draggingThumb_ && reinterpret_cast<HWND>(lParam) != Hwnd()) {
                draggingThumb_ = false;
                InvalidateScrollBar();
            }
            return 0;
        case WM_SETCURSOR: {
            POINT cursor{};
            ::GetCursorPos(&cursor);
            ::ScreenToClient(Hwnd(), &cursor);
            if (LOWORD(lParam) == HTCLIENT && undo_ && UndoLinkRect().Contains(Point{cursor.x, cursor.y})) {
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
            ::SetFocus(Hwnd());
            const Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (PressScrollBar(point)) return 0;
            const Hit hit = HitTest(point);
            if (hit.index >= 0) SetFocusedItem(hit.index);
            return 0;
        }
        case WM_LBUTTONUP:
            if (draggingThumb_) {
                EndThumbDrag();
                return 0;
            }
            ClickAt(Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case WM_CONTEXTMENU: {
            POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int index = focus_;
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
            if (c > u' ' && c != 0x7F && onTypeToSearch) onTypeToSearch(std::u16string(1, c));
            return 0;
        }
        case kPrepareSearch:
            for (const TfrmCard* card : order_) card->Searchable();
            return 0;
        case WM_GETOBJECT:
            if (static_cast<LONG>(lParam) == OBJID_CLIENT) return DashboardAccessibleResult(Accessible(), wParam);
            break;
        case WM_TIMER:
            if (wParam == kUndoTimer) {
                HideUndo();
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateItem(focus_);
            if (message == WM_SETFOCUS) ::NotifyWinEvent(EVENT_OBJECT_FOCUS, Hwnd(), OBJID_CLIENT, focus_ + 1);
            return 0;
        case WM_NOTIFY: {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            if (info->hdr.hwndFrom == tooltip_.Get() && info->hdr.code == TTN_GETDISPINFOW) {
                info->lpszText = tooltipText_.data();
                return 0;
            }
            break;
        }
        case kDestroyCard: {
            auto* card = reinterpret_cast<TfrmCard*>(lParam);
            // Only a card this view still owns, and that is no longer shown.
            const auto owned = std::find_if(cards_.begin(), cards_.end(),
                                            [&](const std::unique_ptr<TfrmCard>& c) { return c.get() == card; });
            if (owned != cards_.end() && std::find(flow_.begin(), flow_.end(), card) == flow_.end()) {
                cards_.erase(owned);
            }
            return 0;
        }
        default:
            break;
    }
    return DefaultProcedure(message, wParam, lParam);
}
