// The component layer's forms: layout, controls, modal runs, the thunk.

#include <gtest/gtest.h>

#include <vector>

#include "UiTestSupport.h"
#include "common/AppError.h"
#include "ui/Form.h"
#include "ui/Handles.h"

namespace {

// Builds a 300 by 200 form with an edit and a check box docked to the top and a bottom panel that
// holds the default button, then drives it through real windows and messages. The expected
// rectangles follow from the placements in the constructor, so a margin or height changed there
// changes numbers in the layout, paint and DPI tests. Modal tests post their input before calling
// ShowModal, because that call returns only when the run has ended.
class TestForm : public Form {
public:
    TestForm() {
        CreateForm(nullptr, u"Test form", Size{300, 200}, FontSpec{});
        edit = &AddControl(ControlKind::Edit);
        // The margins read left, top, right, bottom. A control docked to the top takes its width
        // from the form, so the rectangle gives only the height.
        edit->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, 25), {24, 16, 24, 4}, true};
        panel = &AddControl(ControlKind::Panel);
        panel->placement = Placement{Align::Bottom, Rect::FromSize(0, 0, 0, 40), {}, false};
        ok = &AddControl(ControlKind::PushButton, panel, u"OK");
        ok->placement = Placement{Align::Right, Rect::FromSize(0, 0, 100, 0), {0, 4, 8, 4}, true};
        check = &AddControl(ControlKind::CheckBox, nullptr, u"Check");
        check->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, 20), {24, 0, 24, 0}, true};
        SetDefaultButton(ok);
        ok->onClick = [this] { EndModal(ModalResult::Ok); };
    }
    Control* edit;
    Control* panel;
    Control* ok;
    Control* check;
};

}  // namespace

TEST(Form, LaysOutAlignedControlsWithMargins) {
    UiTestScope ui;
    TestForm form;
    form.Relayout();
    // The numbers below are design pixels, which equal window pixels only at 96 DPI.
    ASSERT_EQ(form.Dpi(), 96u);
    EXPECT_EQ(form.edit->Bounds(), (Rect{24, 16, 276, 41}));
    // The edit ends at 16 + 25 = 41, its lower margin of 4 puts the check box at 45, and 45 + 20 =
    // 65. Both run from 24 to 300 - 24 = 276.
    EXPECT_EQ(form.check->Bounds(), (Rect{24, 45, 276, 65}));
    EXPECT_EQ(form.panel->Bounds(), (Rect{0, 160, 300, 200}));
    EXPECT_EQ(form.ok->Bounds(), (Rect{192, 4, 292, 36}));  // inside the panel

    form.edit->SetVisible(false);  // the rows below move up
    // A hidden control gives up its margins as well as its height, so the check box starts at 0;
    // SetVisible lays out by itself, with no Relayout call.
    EXPECT_EQ(form.check->Bounds(), (Rect{24, 0, 276, 20}));
    EXPECT_EQ(form.DesignHeightOfAlignedControls(), 20 + 40);
}

// A panel paints off screen: its background and its own drawing reach the
// window together, in the window's coordinates, and a repaint of a part
// changes that part only.
TEST(Form, APanelPaintsItsBackgroundAndDrawingOverTheInvalidPartOnly) {
    UiTestScope ui;
    TestForm form;
    form.Relayout();
    const Color first = Rgb(10, 160, 40);
    const Color second = Rgb(200, 30, 90);
    const COLORREF mark = RGB(250, 220, 0);
    std::vector<Rect> painted;
    form.panel->onPaint = [&](HDC dc, const Rect& client) {
        painted.push_back(client);
        UniqueBrush brush(::CreateSolidBrush(mark));
        const RECT square{4, 4, 14, 14};
        ::FillRect(dc, &square, brush.Get());
    };
    HWND panel = form.panel->Hwnd();
    auto pixel = [panel](int x, int y) {
        HDC dc = ::GetDC(panel);
        const COLORREF colour = ::GetPixel(dc, x, y);
        ::ReleaseDC(panel, dc);
        return colour;
    };

    form.panel->SetBackground(first);
    ::ShowWindow(form.Hwnd(), SW_SHOWNOACTIVATE);
    ::RedrawWindow(form.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.back(), (Rect{0, 0, 300, 40}));
    EXPECT_EQ(pixel(8, 8), mark);
    EXPECT_EQ(pixel(50, 20), first.Ref());
    EXPECT_EQ(pixel(150, 35), first.Ref());

    form.panel->SetBackground(second);
    ::ValidateRect(panel, nullptr);
    // Validating the panel first drops any repaint the new background asked for, so the coming
    // update covers just this part, x 40 to 60 and y 10 to 30.
    const RECT part{40, 10, 60, 30};
    ::InvalidateRect(panel, &part, FALSE);
    painted.clear();
    ::UpdateWindow(panel);
    ASSERT_EQ(painted.size(), 1u);
    // The handler still gets the whole client area; the limit to the part comes from the painting,
    // not from this rectangle.
    EXPECT_EQ(painted.back(), (Rect{0, 0, 300, 40}));
    EXPECT_EQ(pixel(50, 20), second.Ref());  // inside the part
    EXPECT_EQ(pixel(70, 20), first.Ref());   // beside it, as before
    EXPECT_EQ(pixel(50, 35), first.Ref());   // below it
    EXPECT_EQ(pixel(8, 8), mark);
}

TEST(Form, ControlsCarryTextChecksAndHandlers) {
    UiTestScope ui;
    TestForm form;
    int changes = 0;
    form.edit->onChange = [&] { ++changes; };
    form.edit->SetText(u"caf\u00E9 \u4E2D");
    EXPECT_EQ(form.edit->Text(), u"caf\u00E9 \u4E2D");
    // At least one, since how often setting text reports a change is not fixed here.
    EXPECT_GE(changes, 1);

    int clicks = 0;
    form.check->onClick = [&] { ++clicks; };
    form.check->Click();
    EXPECT_TRUE(form.check->Checked());
    EXPECT_EQ(clicks, 1);
    form.check->SetEnabled(false);
    form.check->Click();  // a disabled control ignores clicks
    EXPECT_EQ(clicks, 1);
}

TEST(Form, ModalRunsEndWithTheirResult) {
    UiTestScope ui;
    TestForm form;
    PostToUiThread([&] { form.ok->Click(); });
    EXPECT_EQ(form.ShowModal(), Form::ModalResult::Ok);
    EXPECT_FALSE(::IsWindowVisible(form.Hwnd()));

    // Enter presses the default button, Escape cancels.
    PostToUiThread([&] {
        ::SetFocus(form.edit->Hwnd());
        ::PostMessageW(form.edit->Hwnd(), WM_KEYDOWN, VK_RETURN, 0);
    });
    // The same form runs again after its first run ended: ending hides the window and does not
    // destroy it.
    EXPECT_EQ(form.ShowModal(), Form::ModalResult::Ok);
    PostToUiThread([&] {
        ::SetFocus(form.edit->Hwnd());
        ::PostMessageW(form.edit->Hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(form.ShowModal(), Form::ModalResult::Cancel);
    PostToUiThread([&] { ::PostMessageW(form.Hwnd(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(form.ShowModal(), Form::ModalResult::Cancel);
}

TEST(Form, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    UiTestScope ui;
    TestForm form;
    form.ok->onClick = [] { throw AppError(u"Unable to write to C:\\x\\config.ini"); };
    form.ok->Click();
    ASSERT_EQ(ui.shownErrors.size(), 1u);
    EXPECT_EQ(ui.shownErrors[0], u"Unable to write to C:\\x\\config.ini");
    // A std::runtime_error thrown in posted work is shown as well, not just an AppError from a
    // click; the pump is needed because posted work waits for the message loop.
    PostToUiThread([] { throw std::runtime_error("posted work failed"); });
    PumpMessages();
    ASSERT_EQ(ui.shownErrors.size(), 2u);
    EXPECT_EQ(ui.shownErrors[1], u"posted work failed");
}

TEST(Form, AChangeOfDpiTakesTheSuggestedRectangleAndScalesTheLayout) {
    UiTestScope ui;
    TestForm form;
    form.Relayout();
    const HFONT fontBefore = reinterpret_cast<HFONT>(::SendMessageW(form.edit->Hwnd(), WM_GETFONT, 0, 0));
    RECT suggested{100, 100, 100 + 600, 100 + 400};
    ::SendMessageW(form.Hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form.Dpi(), 144u);
    RECT window;
    ::GetWindowRect(form.Hwnd(), &window);
    EXPECT_EQ(window.left, 100);
    EXPECT_EQ(window.right - window.left, 600);
    // Margins 24/16 and the 25-pixel row at 150 %.
    EXPECT_EQ(form.edit->Bounds().left, 36);
    EXPECT_EQ(form.edit->Bounds().top, 24);
    // 25 * 1.5 = 37.5, rounded up to 38.
    EXPECT_EQ(form.edit->Bounds().Height(), 38);
    const HFONT fontAfter = reinterpret_cast<HFONT>(::SendMessageW(form.edit->Hwnd(), WM_GETFONT, 0, 0));
    EXPECT_NE(fontAfter, fontBefore);  // fonts are made anew for the new DPI
    LOGFONTW font{};
    ::GetObjectW(fontAfter, sizeof font, &font);
    // 14 * 1.5 = 21; a negative lfHeight asks for character height, without the internal leading.
    EXPECT_EQ(font.lfHeight, -21);  // 14 pixels at 96 DPI
}
