#pragma once

// A live picture of a running viewer: a panel the viewer's window is handed
// into (a card's preview on the dashboard, a tile on the wall), with a cover
// of ours over it, so that no click reaches the remote machine. What the
// cover gets goes to the panel's parent as a click at the same place.
// Under Wine the panel draws the viewer's shared frame (WineFrameMirror).

#include <windows.h>

#include <memory>

#include "ui/WindowBase.h"
#include "viewer/WineFrameMirror.h"

class PreviewCover;

class CardPreviewPanel : public WindowBase {
public:
    // `parent` shows the panel and takes the clicks on it.
    explicit CardPreviewPanel(HWND parent);
    ~CardPreviewPanel() override;

    // After the viewer came in (it is put on top of its new siblings): the
    // cover goes over it again.
    void RaiseCover();

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    WineFrameMirror frames_;  // the viewer's picture, under Wine
    std::unique_ptr<PreviewCover> cover_;
};
