#pragma once

// The wall: a page that shows every open session's viewer at once, each as a
// live tile with the session's name under it, in a grid that fills the page
// (dashboard/WallLayout). A tile is a picture: its viewer is handed into a
// preview panel whose cover takes the mouse, its window takes no input
// while it is there, and the page keeps the keyboard, so nothing typed or
// clicked here reaches a remote machine. A
// click or Enter on a tile asks for that session's tab; the arrow keys, Home
// and End move the focus between tiles.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard/WallLayout.h"
#include "ui/FontCache.h"
#include "ui/StyleManager.h"
#include "ui/WindowBase.h"

class CardPreviewPanel;
class EmbeddedWindow;

// The caption of the wall's tab: the word and four blanks, as the dashboard's.
inline constexpr std::u16string_view kWallCaption = u"Wall    ";

struct WallSession {
    std::u16string name;
    EmbeddedWindow* viewer = nullptr;  // lives as long as the page shows it
    double aspect = 1.0;               // width / height of the viewer's picture
};

class WallPage : public WindowBase {
public:
    explicit WallPage(HWND parent);
    ~WallPage() override;

    // Shows these sessions as tiles, in this order: viewers new here are
    // handed in, the tiles of sessions no longer given go (a viewer still
    // inside goes home first), and the grid flows again.
    void ShowSessions(const std::vector<WallSession>& sessions);
    // Whether `viewer` was handed to one of the tiles.
    bool Holds(const EmbeddedWindow& viewer) const;
    // Every tile goes; a viewer still inside one goes home first. Callers
    // put the viewers back into their tabs before.
    void Clear();
    // After a viewer that hung was moved in late: the covers over it again.
    void RaiseCovers();
    void SetDpi(unsigned dpi);

    // A click or Enter on a tile; the session's tab is to be entered.
    // Runs from a posted message, never inside a tile's own click.
    std::function<void(const std::u16string& name)> onEnter;

    // What shows.
    int TileCount() const { return static_cast<int>(tiles_.size()); }
    const std::u16string& TileName(int index) const;
    Rect TilePicture(int index) const;  // client coordinates
    HWND TilePanel(int index) const;
    int Columns() const { return grid_.columns; }
    int FocusedTile() const { return focused_; }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Tile;
    void Relayout();
    void Paint(HDC dc, const RECT& area);
    bool OnKey(UINT key);
    void SetFocusedTile(int index);
    void EnterLater(int index);
    Rect FocusRing(int index) const;
    int Scale(int pixelsAt96) const { return ScaleForDpi(pixelsAt96, dpi_); }

    std::vector<std::unique_ptr<Tile>> tiles_;
    WallGrid grid_;
    int focused_ = 0;
    int pressed_ = -1;  // the tile a left button went down on
    std::u16string pendingEnter_;  // the session a posted enter is for
    unsigned dpi_ = 96;
    FontCache fonts_{96};
    StyleSubscription styleSubscription_;
};
