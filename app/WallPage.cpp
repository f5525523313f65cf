#include "app/WallPage.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "dashboard/PreviewPanel.h"
#include "ui/Dpi.h"
#include "ui/GdiPaint.h"
#include "ui/Handles.h"
#include "viewer/EmbeddedWindow.h"

namespace {

// Posted after a click or Enter on a tile: the tab is entered once the
// tile's own message has returned (entering it takes the viewer out of the
// tile, and may end the tile).
constexpr UINT kEnterTile = WM_APP + 60;


constexpr int kGap = 14;         // at 96 DPI
constexpr int kNameHeight = 26;
constexpr int kRingGap = 4;      // between a tile and its focus ring
constexpr int kRingWidth = 3;

void FrameRect(HDC dc, const Rect& r, int width, Color color) {
    FillSolid(dc, Rect{r.left, r.top, r.right, r.top + width}, color);
    FillSolid(dc, Rect{r.left, r.bottom - width, r.right, r.bottom}, color);
    FillSolid(dc, Rect{r.left, r.top, r.left + width, r.bottom}, color);
    FillSolid(dc, Rect{r.right - width, r.top, r.right, r.bottom}, color);
}

}  // namespace

struct WallPage::Tile {
    std::u16string name;
    EmbeddedWindow* viewer = nullptr;
    double aspect = 1.0;
    std::unique_ptr<CardPreviewPanel> panel;
};

WallPage::WallPage(HWND parent) {
    CreateParams params;
    params.className = L"ZeltoVNCManagerWall";
    params.style = WS_CHILD | WS_CLIPCHILDREN | WS_TABSTOP;
    params.parent = parent;
    params.bounds = RECT{0, 0, 100, 100};
    CreateWindowFor(params);
    SetDpi(DpiOf(Hwnd()));
    styleSubscription_ = StyleSubscription([this] { InvalidateOwnWindows(Hwnd()); });
}

// The tabs, which own the viewers, release any viewer still in a tile
// before this page goes: nothing here touches a viewer.
WallPage::~WallPage() = default;

void WallPage::ShowSessions(const std::vector<WallSession>& sessions) {
    std::vector<std::unique_ptr<Tile>> kept;
    for (const WallSession& session : sessions) {
        const auto found = std::find_if(tiles_.begin(), tiles_.end(), [&](const std::unique_ptr<Tile>& tile) {
            return tile && tile->name == session.name && tile->viewer == session.viewer;
        });
        std::unique_ptr<Tile> tile;
        if (found != tiles_.end()) {
            tile = std::move(*found);
        } else {
            tile = std::make_unique<Tile>();
            tile->name = session.name;
            tile->viewer = session.viewer;
            tile->panel = std::make_unique<CardPreviewPanel>(Hwnd());
        }
        tile->aspect = session.aspect;
        kept.push_back(std::move(tile));
    }
    // The tiles of sessions that are gone: a viewer still meant for one goes
    // home before its panel goes.
    for (std::unique_ptr<Tile>& gone : tiles_) {
        if (!gone || !gone->viewer) continue;
        gone->viewer->SetInputEnabled(true);
        if (gone->viewer->CurrentHost() == gone->panel->Hwnd()) gone->viewer->ReturnHome();
    }
    tiles_ = std::move(kept);
    focused_ = std::clamp(focused_, 0, std::max(0, TileCount() - 1));
    Relayout();
}

bool WallPage::Holds(const EmbeddedWindow& viewer) const {
    return viewer.CurrentHost() && std::any_of(tiles_.begin(), tiles_.end(), [&](const std::unique_ptr<Tile>& tile) {
               return tile->panel->Hwnd() == viewer.CurrentHost();
           });
}

void WallPage::Clear() {
    ShowSessions({});
    grid_ = {};
}

void WallPage::RaiseCovers() {
    for (const std::unique_ptr<Tile>& tile : tiles_) tile->panel->RaiseCover();
}

void WallPage::SetDpi(unsigned dpi) {
    dpi_ = dpi;
    fonts_.SetDpi(dpi);
    Relayout();
}

const std::u16string& WallPage::TileName(int index) const { return tiles_.at(static_cast<std::size_t>(index))->name; }

Rect WallPage::TilePicture(int index) const {
    return index >= 0 && index < static_cast<int>(grid_.tiles.size()) ? grid_.tiles[static_cast<std::size_t>(index)].picture
                                                                        : Rect{};
}

HWND WallPage::TilePanel(int index) const { return tiles_.at(static_cast<std::size_t>(index))->panel->Hwnd(); }

void WallPage::Relayout() {
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    std::vector<double> aspects;
    for (const std::unique_ptr<Tile>& tile : tiles_) aspects.push_back(tile->aspect);
    grid_ = LayoutWall(Size{static_cast<int>(client.right), static_cast<int>(client.bottom)}, aspects, WallMetrics{Scale(kGap), Scale(kNameHeight)});
    for (std::size_t index = 0; index < tiles_.size(); ++index) {
        Tile& tile = *tiles_[index];
        const Rect& picture = grid_.tiles[index].picture;
        const HWND panel = tile.panel->Hwnd();
        PlaceOwnWindow(panel, nullptr, picture.left, picture.top, picture.Width(), picture.Height(),
                       SWP_NOZORDER | SWP_SHOWWINDOW);
        const Rect inPanel{0, 0, picture.Width(), picture.Height()};
        if (!tile.viewer) continue;
        if (tile.viewer->CurrentHost() == panel) {
            tile.viewer->Place(inPanel);
        } else {
            // New here: out of its tab (or wherever it was) into the tile,
            // under the tile's cover.
            tile.viewer->HandTo(panel, inPanel);
            // No input at all while it is a tile: a viewer's thread may keep
            // its own keyboard focus after ours moved (Wine does).
            tile.viewer->SetInputEnabled(false);
            tile.panel->RaiseCover();
        }
    }
    ::InvalidateRect(Hwnd(), nullptr, FALSE);
}

Rect WallPage::FocusRing(int index) const {
    const WallTile& tile = grid_.tiles[static_cast<std::size_t>(index)];
    const int out = Scale(kRingGap) + Scale(kRingWidth);
    // Round the picture and its name, no wider than the picture.
    return Rect{tile.picture.left - out, tile.picture.top - out, tile.picture.right + out, tile.name.bottom + out};
}

void WallPage::Paint(HDC dc, const RECT& area) {
    const Palette& palette = StyleManager::Instance().Active();
    FillBackground(dc, Rect{area.left, area.top, area.right, area.bottom}, palette);
    HFONT font = fonts_.Get(L"Segoe UI", 14, true);
    const Color nameColor = WithContrast(palette.text, palette.surface);
    for (std::size_t index = 0; index < grid_.tiles.size() && index < tiles_.size(); ++index) {
        const WallTile& tile = grid_.tiles[index];
        // A hairline around the picture; the tile's panel covers the inside.
        FrameRect(dc, tile.picture.Inset(-1, -1), 1, palette.cardBorder);
        DrawTextIn(dc, tiles_[index]->name, tile.name.Inset(Scale(4), 0), nameColor, font,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    if (focused_ >= 0 && focused_ < static_cast<int>(grid_.tiles.size())) {
        // The ring is the style's accent; thinner while the keyboard is elsewhere.
        const bool hasFocus = ::GetFocus() == Hwnd();
        FrameRect(dc, FocusRing(focused_), hasFocus ? Scale(kRingWidth) : 1, palette.accent);
    }
}

void WallPage::SetFocusedTile(int index) {
    if (index < 0 || index == focused_) return;
    if (focused_ < static_cast<int>(grid_.tiles.size())) {
        const Rect old = FocusRing(focused_);
        const RECT r{old.left, old.top, old.right, old.bottom};
        ::InvalidateRect(Hwnd(), &r, FALSE);
    }
    focused_ = index;
    const Rect ring = FocusRing(focused_);
    const RECT r{ring.left, ring.top, ring.right, ring.bottom};
    ::InvalidateRect(Hwnd(), &r, FALSE);
}

void WallPage::EnterLater(int index) {
    if (index < 0 || index >= TileCount()) return;
    // By name: the tiles may change before the message comes.
    pendingEnter_ = TileName(index);
    ::PostMessageW(Hwnd(), kEnterTile, 0, 0);
}

bool WallPage::OnKey(UINT key) {
    switch (key) {
        case VK_LEFT: SetFocusedTile(WallNeighbour(grid_, focused_, WallMove::Left)); return true;
        case VK_RIGHT: SetFocusedTile(WallNeighbour(grid_, focused_, WallMove::Right)); return true;
        case VK_UP: SetFocusedTile(WallNeighbour(grid_, focused_, WallMove::Up)); return true;
        case VK_DOWN: SetFocusedTile(WallNeighbour(grid_, focused_, WallMove::Down)); return true;
        case VK_HOME: SetFocusedTile(WallNeighbour(grid_, focused_, WallMove::First)); return true;
        case VK_END: SetFocusedTile(WallNeighbour(grid_, focused_, WallMove::Last)); return true;
        case VK_RETURN:
        case VK_SPACE: EnterLater(focused_); return true;
        default: return false;
    }
}

LRESULT WallPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(Hwnd(), &paint);
            {
                BufferedPaint buffer(dc, paint.rcPaint);
                Paint(buffer.Dc(), paint.rcPaint);
            }
            ::EndPaint(Hwnd(), &paint);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_SIZE: Relayout(); return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (focused_ < static_cast<int>(grid_.tiles.size())) {
                const Rect ring = FocusRing(focused_);
                const RECT r{ring.left, ring.top, ring.right, ring.bottom};
                ::InvalidateRect(Hwnd(), &r, FALSE);
            }
            return 0;
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTARROWS;
            const auto* key = reinterpret_cast<const MSG*>(lParam);
            if (key && key->message == WM_KEYDOWN && (key->wParam == VK_RETURN || key->wParam == VK_SPACE)) {
                code |= DLGC_WANTMESSAGE;
            }
            return code;
        }
        case WM_KEYDOWN:
            if (OnKey(static_cast<UINT>(wParam))) return 0;
            break;
        case WM_LBUTTONDOWN: {
            // On a tile's name, or on its picture (the cover passes the press on).
            ::SetFocus(Hwnd());
            pressed_ = WallTileAt(grid_, Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            SetFocusedTile(pressed_);
            return 0;
        }
        case WM_LBUTTONUP: {
            // A click: pressed and let go on the same tile.
            const int hit = WallTileAt(grid_, Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (hit >= 0 && hit == std::exchange(pressed_, -1)) EnterLater(hit);
            return 0;
        }
        case kEnterTile: {
            const std::u16string name = std::exchange(pendingEnter_, std::u16string());
            if (!name.empty() && onEnter) onEnter(name);
            return 0;
        }
        default: break;
    }
    return DefaultProcedure(message, wParam, lParam);
}
