/*
 * Measures, places and draws two stacked bands, a notice above an undo offer, and times the offer.
 * Place stores the bounds and the measured notice height that Height, the rectangles and Paint
 * work from, so it has to run again when the text, the width or the DPI changes. SetNotice and
 * OfferUndo call onChanged for that reason. The window has to be attached before any of this, as
 * both measuring and the timer use it.
 */
#include "dashboard/NoticeBands.h"

#include <algorithm>

#include "common/WinString.h"
#include "dashboard/CardPainter.h"
#include "ui/GdiPaint.h"
#include "ui/Handles.h"

namespace {

constexpr int kUndoBarHeight = 36;  // "Session ... removed. Undo"
constexpr int kUndoLinkWidth = 80;
constexpr int kUndoSeconds = 10;
constexpr UINT_PTR kUndoTimer = 1;
constexpr int kNoticePadding = 10;  // inside a band
constexpr int kNoticeGap = 12;      // below it

}  // namespace

void NoticeBands::Place(int left, int top, int right, unsigned dpi, HFONT noticeFont) {
    left_ = left;
    top_ = top;
    right_ = right;
    dpi_ = dpi;
    noticeHeight_ = 0;
    if (notice_.empty()) return;
    const int padding = ScaleForDpi(kNoticePadding, dpi_);
    // At least one pixel, so that DrawTextW still gets a valid width when the band is narrower
    // than its padding.
    const int width = std::max(1, right_ - left_ - 2 * padding);
    WindowDc dc(window_);
    SelectInDc font(dc.Get(), noticeFont);
    RECT measured{0, 0, width, 0};
    const std::wstring text = ToWide(notice_);
    ::DrawTextW(dc.Get(), text.c_str(), -1, &measured, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    // At 96 DPI a text 20 pixels high gives 20 + 2 * 10 + 12 = 52, of which NoticeRect takes the
    // gap off again for a band of 40.
    noticeHeight_ = (measured.bottom - measured.top) + 2 * padding + ScaleForDpi(kNoticeGap, dpi_);
}

int NoticeBands::Height() const {
    const int undoBar = undo_ ? ScaleForDpi(kUndoBarHeight + kNoticeGap, dpi_) : 0;
    return noticeHeight_ + undoBar;
}

// Needs a notice that Place has measured, since the gap is subtracted in any case; Paint asks for
// it only when there is a text.
Rect NoticeBands::NoticeRect() const {
    return Rect{left_, top_, right_, top_ + noticeHeight_ - ScaleForDpi(kNoticeGap, dpi_)};
}

Rect NoticeBands::UndoBarRect() const {
    if (!undo_) return {};
    // The notice's height includes its gap, so the bar starts right below it, or at the top when
    // there is no notice.
    const int top = top_ + noticeHeight_;
    return Rect{left_, top, right_, top + ScaleForDpi(kUndoBarHeight, dpi_)};
}

Rect NoticeBands::UndoLinkRect() const {
    const Rect bar = UndoBarRect();
    if (bar.Width() == 0) return {};
    const int width = ScaleForDpi(kUndoLinkWidth, dpi_);
    return Rect{bar.right - width, bar.top, bar.right, bar.bottom};
}

void NoticeBands::SetNotice(std::u16string text) {
    notice_ = std::move(text);
    if (onChanged) onChanged();
}

// Setting a timer with the same window and ID replaces the running one, so a new offer gets its
// full ten seconds.
void NoticeBands::OfferUndo(std::u16string text, std::function<void()> undo) {
    undoText_ = std::move(text);
    undo_ = std::move(undo);
    ::SetTimer(window_, kUndoTimer, kUndoSeconds * 1000, nullptr);
    if (onChanged) onChanged();
}

void NoticeBands::HideUndo() {
    ::KillTimer(window_, kUndoTimer);
    if (!undo_) return;
    undo_ = nullptr;
    undoText_.clear();
    if (onChanged) onChanged();
}

void NoticeBands::Undo() {
    std::function<void()> undo = std::move(undo_);
    HideUndo();
    // Runs last, when undo_ is already empty: a callback that makes a new offer keeps it, and a
    // nested Undo finds nothing to run.
    if (undo) undo();
}

bool NoticeBands::HandleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    // Other messages and timers are left to the caller. A window timer repeats until killed, which
    // HideUndo does first.
    if (message != WM_TIMER || wParam != kUndoTimer) return false;
    HideUndo();
    result = 0;
    return true;
}

void NoticeBands::Paint(HDC dc, const Palette& palette, FontCache& fonts) const {
    const int padding = ScaleForDpi(kNoticePadding, dpi_);
    const int radius = ScaleForDpi(kCardCornerRadius, dpi_);
    if (!notice_.empty()) {
        const Rect band = NoticeRect();
        FillRounded(dc, band, radius, palette.card, palette.strike);
        DrawTextIn(dc, notice_, Rect{band.left + padding, band.top + padding, band.right - padding, band.bottom - padding},
                   palette.text, fonts.Get(L"Segoe UI", 14, false), DT_LEFT | DT_WORDBREAK);
    }
    if (undo_) {
        const Rect bar = UndoBarRect();
        FillRounded(dc, bar, radius, palette.card, palette.accent);
        const Rect link = UndoLinkRect();
        DrawTextIn(dc, undoText_, Rect{bar.left + padding, bar.top, link.left, bar.bottom}, palette.text,
                   fonts.Get(L"Segoe UI", 14, false), DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        DrawTextIn(dc, u"Undo", link, palette.accent, fonts.Get(L"Segoe UI", 14, true), DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
}
