#pragma once

#include <memory>
#include <string_view>

#include "dashboard/DashboardView.h"
#include "ui/Handles.h"
#include "ui/WindowBase.h"

// The dashboard page of the main window: the card surface, and the search
// box at the right end of its heading. The page holds both so that the
// dialog keys move between them: Tab from the search box reaches the cards.
class DashboardPage : public WindowBase {
public:
    explicit DashboardPage(HWND parent);
    ~DashboardPage() override;

    DashboardView& View() { return *view_; }
    HWND SearchBox() const { return search_.Get(); }
    void SetDpi(unsigned dpi);

    // Puts the keyboard into the search box, adding what was typed.
    void FocusSearch(std::u16string_view typed);
    // Enter and Escape in the search box, as the dialog keys report them
    // to the main window: Enter opens the first match (Shift+Enter
    // every match), Escape clears the
    // search and goes back to the cards. False when the box does not have
    // the keyboard.
    bool HandleDialogCommand(int id);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PlaceSearchBox();
    void ApplyFont();

    std::unique_ptr<DashboardView> view_;
    UniqueWindow search_;
    UniqueFont font_;
    UniqueBrush editBrush_;
};
