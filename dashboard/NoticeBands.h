#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ui/FontCache.h"
#include "ui/Geometry.h"
#include "ui/Palette.h"

// The bands under the dashboard's heading, above the tiles: a notice (why
// the dashboard shows no sessions, say) and the bar that offers to undo a
// removal ("<text> Undo", for ten seconds). Drawn by the dashboard's window,
// which lays them out and routes the undo timer here.
class NoticeBands {
public:
    NoticeBands() = default;
    NoticeBands(const NoticeBands&) = delete;
    NoticeBands& operator=(const NoticeBands&) = delete;

    std::function<void()> onChanged;  // a band came, went or changed: the owner lays out again

    void Attach(HWND window) { window_ = window; }
    // Where the bands go: from `top` down, between `left` and `right`;
    // measures the notice's wrapped text at that width.
    void Place(int left, int top, int right, unsigned dpi, HFONT noticeFont);
    int Height() const;  // both bands with the gaps below them; none without
    Rect NoticeRect() const;
    Rect UndoBarRect() const;  // empty without an offer
    Rect UndoLinkRect() const;

    // An empty text removes the notice.
    void SetNotice(std::u16string text);
    const std::u16string& Notice() const { return notice_; }

    // A new offer replaces the one shown; Undo runs `undo` once.
    void OfferUndo(std::u16string text, std::function<void()> undo);
    bool UndoOffered() const { return static_cast<bool>(undo_); }
    const std::u16string& UndoText() const { return undoText_; }
    void Undo();

    // Call in the window procedure: the offer's timer.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    void Paint(HDC dc, const Palette& palette, FontCache& fonts) const;

private:
    void HideUndo();

    HWND window_ = nullptr;
    unsigned dpi_ = 96;
    int left_ = 0;
    int top_ = 0;
    int right_ = 0;
    int noticeHeight_ = 0;  // device pixels, with the gap below it
    std::u16string notice_;
    std::u16string undoText_;
    std::function<void()> undo_;
};
