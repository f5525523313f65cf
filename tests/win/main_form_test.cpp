// The main window and the dashboard as a user meets them: start-up, cards,
// the side panel, styles, removing sessions.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// clang-format off
#include <windows.h>
#include <oleacc.h>
// clang-format on

#include "LoopbackOnlyProbe.h"
#include "ScreenCapture.h"
#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "app/uMainForm.h"
#include "common/AppError.h"
#include "common/UniqueHandle.h"
#include "common/Utf.h"
#include "common/WinString.h"
#include "dashboard/CardLayout.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "dashboard/uAddCard.h"
#include "dashboard/uFrmCard.h"
#include "storage/ConfigFile.h"
#include "storage/ConfigLocation.h"
#include "storage/DlgPasswordBox.h"
#include "storage/IniDocument.h"
#include "storage/Settingsmanager.h"
#include "ui/GdiPlus.h"
#include "ui/PopupMenu.h"
#include "viewer/EmbeddedWindow.h"
#include "dashboard/DashboardAccessible.h"
#include "dashboard/DashboardPage.h"
#include "dashboard/SessionEditorFields.h"
#include "ui/StyleManager.h"

namespace {

// GoogleTest builds a fresh fixture for each test and destroys its members after the test body has
// ended, so a form declared in a body is gone before GDI+ is shut down and the folder is given up.
// The members come up in the order written. Keep the folder first, since forms and stores take the
// configuration path from it.
struct MainWindowTest : ::testing::Test {
    TempConfigFolder folder;
    GdiPlusSession gdiPlus;
    UiTestScope ui;
    LoopbackOnlyProbe loopbackOnly;

    // The style manager is one object for the whole process, so a style chosen by one test would
    // still be active in the next. Starting from a style that is neither the default "Windows10"
    // nor the "Glossy" most files here store means that a test seeing one of those two has seen
    // the start-up code choose it.
    void SetUp() override { StyleManager::Instance().SetStyle(u"Windows10 Blue"); }

    // Puts the text into the file as it stands, past the settings store. That allows section
    // orders, letter cases and unknown styles the store itself would not produce, and the write
    // does not count as one made by this copy of the program.
    void WriteConfig(std::u16string_view text) { WriteBytes(folder.ConfigPath(), Utf16LEFile(text)); }

    // Walks the flow, which holds the cards the present search lets through, in the order they are
    // shown. A card hidden by a search is absent here although CardList still contains it, so
    // tests about hidden cards ask both.
    static std::vector<std::u16string> CardNames(TMainForm& form) {
        std::vector<std::u16string> names;
        DashboardView& view = form.Dashboard();
        for (std::size_t i = 0; i < view.FlowCount(); ++i) names.push_back(view.CardAt(i).SessionName());
        return names;
    }

    // A click as the mouse makes it, through the window procedure.
    static void Click(TMainForm& form, Point point) {
        ::SendMessageW(form.Dashboard().Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    }

    // The centre of a part of the card in flow position i, in the view's client area.
    static Point PointOn(TMainForm& form, std::size_t i, CardPart part) {
        // The part's rectangle is relative to the card and unscaled, while the card's bounds are
        // already pixels of the client area. So the centre is found in unscaled units, scaled, and
        // then added to the card's corner; scaling the sum would scale the corner twice. The
        // position must be below FlowCount, and it is a position among the cards now shown.
        DashboardView& view = form.Dashboard();
        const Rect card = view.CardBounds(view.CardAt(i));
        const Rect r = CardPartRect(part);
        const unsigned dpi = view.Dpi();
        return Point{card.left + ScaleForDpi(r.left + r.Width() / 2, dpi), card.top + ScaleForDpi(r.top + r.Height() / 2, dpi)};
    }
};

}  // namespace

// The constructor does the reading: later tests find the stored style applied, the password asked
// for and the cards made before FormCreate is called. With no file at all the form falls back to
// "Windows10", although SetUp left another style active.
TEST_F(MainWindowTest, FirstStartShowsTheTileAndTheDefaultStyle) {
    TMainForm form;
    form.FormCreate();
    EXPECT_EQ(StyleManager::Instance().ActiveName(), u"Windows10");
    EXPECT_EQ(form.VCLStylesCB().Text(), u"Windows10");
    EXPECT_FALSE(form.SplitViewOpened());
    EXPECT_EQ(form.Dashboard().FlowCount(), 0u);
    // The comparison is exact, and the caption ends in four spaces that belong to it.
    EXPECT_EQ(form.Pages().Caption(form.Pages().ActivePage()), u"Sessions    ");
    EXPECT_TRUE(form.MasterPassword.empty());
    EXPECT_FALSE(FileExists(folder.ConfigPath()));  // starting writes nothing
}

TEST_F(MainWindowTest, CardsFollowTheTileInFileOrderSkippingTheReservedSections) {
    // Each section here tests one rule. Zulu stands before alpha to show that nothing sorts the
    // cards. "[Theme ]" differs from "[theme]" by case and a trailing blank and adds no section of
    // its own. Theme2 begins like a reserved name but is a session, so the reserved names must be
    // compared whole and not as prefixes.
    WriteConfig(u"[ZeltoViewer]\r\ne=" + std::u16string(kMarkerText) +
                u"\r\n[Zulu]\r\nhost=z:1\r\n[theme]\r\ntheme=Glossy\r\n[alpha]\r\nhost=a\r\nuseRepeater=1\r\n"
                u"repeater=rep:5500\r\n[Theme ]\r\n[Theme2]\r\nviewOnly=1\r\nuseEncryption=1\r\n");
    TMainForm form;
    form.FormCreate();
    const std::vector<std::u16string> expected = {u"Zulu", u"alpha", u"Theme2"};
    EXPECT_EQ(CardNames(form), expected);
    EXPECT_EQ(StyleManager::Instance().ActiveName(), u"Glossy");
    // SectionNames keeps the reserved sections that the cards leave out, so it has five entries
    // against three cards. The first spelling met, "theme", is the one listed.
    const std::vector<std::u16string> sections = {u"ZeltoViewer", u"Zulu", u"theme", u"alpha", u"Theme2"};
    EXPECT_EQ(form.SectionNames, sections);

    TfrmCard* alpha = CardList::Instance().Find(u"alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(HostLineOf(alpha->CardSettings), u"rep:5500");  // a repeater session shows its repeater
    EXPECT_EQ(alpha->GetHostText(), u"a");                     // and is probed at its host
    // No probe has answered yet, and a card in that state shows as offline rather than as neither.
    EXPECT_TRUE(alpha->State().offline && !alpha->State().online);
    // The flags come in opposed pairs: viewOnly against full, encryption against unencrypted. Both
    // halves are checked, because a card showing the two pictures of a pair at once would pass a
    // check of one half.
    const CardState& theme2 = CardList::Instance().Find(u"Theme2")->State();
    EXPECT_TRUE(theme2.viewOnly && !theme2.full && theme2.encryption && !theme2.unencrypted);
    EXPECT_EQ(CardList::Instance().Find(u"theme"), nullptr);
}

TEST_F(MainWindowTest, TheReservedSectionsInAnyLetterCaseAreNoCardsAndSurviveRemovingTheOthers) {
    WriteConfig(u"[Theme]\r\ntheme=Glossy\r\n[ZELTOVIEWER]\r\ne=" + std::u16string(kMarkerText) +
                u"\r\n[Real]\r\nhost=r\r\n");
    {
        // The inner block ends this form before the next one is made. CardList is shared by the
        // whole process, so two living forms would mix their cards in it.
        TMainForm form;
        form.Show();
        EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Real"});
        EXPECT_EQ(StyleManager::Instance().ActiveName(), u"Glossy");
        Click(form, PointOn(form, 0, CardPart::Remove));
        // The click takes the card out of the flow at once, but the card object is destroyed by a
        // message handled later. Running the messages here lets that happen while the form still
        // exists.
        PumpMessages();
    }
    // A new store reads the file again, so this looks at what was written and not at something the
    // form remembers. Both reserved sections keep the spelling they had in the file.
    EXPECT_EQ(SettingsManager().ReadSections(), (std::vector<std::u16string>{u"Theme", u"ZELTOVIEWER"}));
    TMainForm again;
    EXPECT_EQ(StyleManager::Instance().ActiveName(), u"Glossy");
    EXPECT_FALSE(SettingsManager().IsEncrypted());
}

// The fallback changes what is shown and not what is stored. Writing "Windows10" back at start
// would lose a choice that another build with more styles could still honour, and the missing
// style is not reported as an error either.
TEST_F(MainWindowTest, AStoredStyleNoStyleCarriesFallsBackAndStaysStored) {
    WriteConfig(u"[theme]\r\ntheme=Carbon Future\r\n");
    TMainForm form;
    form.FormCreate();
    EXPECT_EQ(StyleManager::Instance().ActiveName(), u"Windows10");
    EXPECT_EQ(SettingsManager().ReadTheme(), u"Carbon Future");
    EXPECT_TRUE(ui.shownErrors.empty());
}

TEST_F(MainWindowTest, TheStyleChooserAppliesAndStoresTheStyle) {
    TMainForm form;
    form.FormCreate();
    // The order matters as well as the names: the test selects by index, so index 2 must be Glossy
    // and index 0 Windows. A style added in front of either moves these numbers.
    const std::vector<std::u16string> expected = {u"Windows",        u"Aqua Light Slate", u"Glossy",
                                                  u"Tablet Light",   u"Windows10",        u"Windows10 Blue",
                                                  u"Windows10 SlateGray"};
    const HWND combo = form.VCLStylesCB().Hwnd();
    ASSERT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(expected.size()));
    ::SendMessageW(combo, CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL changes the selection without sending the parent a CBN_SELCHANGE, so the
    // handler has to be called by hand. Without this call the box would show Glossy while the
    // program kept its old style.
    form.VCLStylesCBChange();
    EXPECT_EQ(StyleManager::Instance().ActiveName(), u"Glossy");
    EXPECT_EQ(SettingsManager().ReadTheme(), u"Glossy");
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    form.VCLStylesCBChange();
    EXPECT_EQ(StyleManager::Instance().ActiveName(), u"Windows");
    EXPECT_EQ(SettingsManager().ReadTheme(), u"Windows");
}

TEST_F(MainWindowTest, TheMenuButtonTogglesTheSidePanelAndANarrowWindowClosesIt) {
    TMainForm form;
    form.Show();
    form.MenuVirtualImageClick();
    EXPECT_TRUE(form.SplitViewOpened());
    EXPECT_EQ(form.SplitView().Bounds().Width(), form.Scale(200));
    // GetWindowRect answers in screen coordinates while the panel's bounds are relative to the
    // form. Mapping the rectangle as two points brings its left edge into the form's client area,
    // where the two can be compared.
    RECT page;
    ::GetWindowRect(form.Pages().Hwnd(), &page);
    ::MapWindowPoints(nullptr, form.Hwnd(), reinterpret_cast<POINT*>(&page), 2);
    EXPECT_EQ(page.left, form.SplitView().Bounds().right);  // the pages move over

    ::SetWindowPos(form.Hwnd(), nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER);
    // SetWindowPos delivers the size change before it returns, so the panel's state can be read
    // straight away, without running messages.
    EXPECT_TRUE(form.SplitViewOpened());  // wider than 640: stays open
    ::SetWindowPos(form.Hwnd(), nullptr, 0, 0, 640, 600, SWP_NOMOVE | SWP_NOZORDER);
    // The limit belongs to the narrow side: 640 wide already closes the panel.
    EXPECT_FALSE(form.SplitViewOpened());
    // Closing is tied to the change of size and not to the width as such. If the form checked its
    // width whenever the panel opened, the menu button would be dead in a narrow window.
    form.MenuVirtualImageClick();  // it can be opened again at that width
    EXPECT_TRUE(form.SplitViewOpened());
}

namespace {

// The colour the window shows at a point of its client area, as painted (not
// painted afresh for the question).
Color ShownColor(HWND window, Point point) {
    // A change of highlight may only have marked the area for painting. Running the messages and
    // then forcing the pending paint makes the window show its present state before the pixel is
    // read.
    PumpMessages();
    ::UpdateWindow(window);
    // The point must lie in the visible part of the client area. GetPixel answers CLR_INVALID for
    // a point outside the clipping region, and its three colour bytes then read as white, which is
    // also a colour these tests expect.
    WindowDc dc(window);
    const COLORREF c = ::GetPixel(dc.Get(), point.x, point.y);
    return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The message goes straight to the window procedure and the real pointer stays where it is. Only a
// press carries the button flag; a move during a press is sent with none, so the form has to
// remember the press by itself.
void Mouse(HWND window, UINT message, Point point) {
    ::SendMessageW(window, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(point.x, point.y));
}

}  // namespace

TEST_F(MainWindowTest, TitleBarButtonsLightUnderThePointerAndAPressLetsGoWhenThePointerLeaves) {
    TMainForm form;
    form.Show();
    RECT client;
    ::GetClientRect(form.Hwnd(), &client);
    // The buttons are counted from the right edge, each 46 units wide. In a client 1126 wide at
    // scale 1, the close button starts at 1080 and is sampled at x 1084; minimize is the third
    // from the right, starts at 988 and is sampled at 992.
    const int button = form.Scale(46);
    // Near the top left corner of each button, clear of its glyph.
    const Point close{client.right - button + form.Scale(4), form.Scale(4)};
    const Point minimize{client.right - 3 * button + form.Scale(4), form.Scale(4)};
    const Point menu{form.Scale(10), form.Scale(5)};
    const Point caption{client.right / 3, form.Scale(20)};
    const Color white = Rgb(255, 255, 255);
    // Checked before any pointer message, because the later checks for white are only worth
    // something if the button was white to begin with.
    ASSERT_EQ(ShownColor(form.Hwnd(), close), white);

    Mouse(form.Hwnd(), WM_MOUSEMOVE, close);
    // The close button has a red of its own for the highlight, while the other buttons lighten or
    // darken in grey.
    EXPECT_EQ(ShownColor(form.Hwnd(), close), Rgb(0xC4, 0x2B, 0x1C));
    Mouse(form.Hwnd(), WM_MOUSEMOVE, minimize);
    // Moving straight from one button to the next must clear the first without a leave message
    // between them, since WM_MOUSELEAVE comes when the pointer leaves the window and not when it
    // leaves a button.
    EXPECT_EQ(ShownColor(form.Hwnd(), close), white);
    EXPECT_EQ(ShownColor(form.Hwnd(), minimize), Rgb(244, 244, 244));
    ::SendMessageW(form.Hwnd(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(ShownColor(form.Hwnd(), minimize), white);

    // The menu button pressed, then the pointer leaves it: the press shows
    // only while the pointer is on it, and a release elsewhere does nothing.
    Mouse(form.Hwnd(), WM_MOUSEMOVE, menu);
    Mouse(form.Hwnd(), WM_LBUTTONDOWN, menu);
    // A press is a shade darker than a highlight: 234 against 244. The later checks rely on these
    // two greys to tell a pressed button from one merely under the pointer.
    EXPECT_EQ(ShownColor(form.Hwnd(), menu), Rgb(234, 234, 234));
    // The form takes the mouse capture on the press so that it receives the release wherever that
    // happens. Without it, a release outside the window would leave the button held down for good.
    EXPECT_EQ(::GetCapture(), form.Hwnd());
    Mouse(form.Hwnd(), WM_MOUSEMOVE, caption);
    EXPECT_EQ(ShownColor(form.Hwnd(), menu), white);
    Mouse(form.Hwnd(), WM_LBUTTONUP, caption);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_FALSE(form.SplitViewOpened());
    EXPECT_EQ(ShownColor(form.Hwnd(), menu), white);

    // Pressed and released on it: a click.
    Mouse(form.Hwnd(), WM_LBUTTONDOWN, menu);
    Mouse(form.Hwnd(), WM_LBUTTONUP, menu);
    EXPECT_TRUE(form.SplitViewOpened());
    // After the release the pointer is still on the button, so it goes back to the highlight grey
    // and not to white.
    EXPECT_EQ(ShownColor(form.Hwnd(), menu), Rgb(244, 244, 244));
}

TEST_F(MainWindowTest, TheFirstSizeIsTheDesignedClientInsideTheWorkArea) {
    TMainForm form;
    RECT window;
    RECT client;
    ::GetWindowRect(form.Hwnd(), &window);
    ::GetClientRect(form.Hwnd(), &client);
    MONITORINFO monitor{};
    // GetMonitorInfo fails unless the caller has filled in the size of the structure.
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(form.Hwnd(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    EXPECT_LE(window.right, work.right);
    EXPECT_LE(window.bottom, work.bottom);
    // A client rectangle starts at 0,0, so its right and bottom are its width and height. The
    // difference to the window's size is what the frame adds on both sides together.
    const int frameWidth = (window.right - window.left) - client.right;
    const int frameHeight = (window.bottom - window.top) - client.bottom;
    // The designed width is demanded only where the screen has room for it. If the frame adds 16
    // pixels at scale 1, the window needs 1142: a work area 1920 wide must give a client of
    // exactly 1126, while on one 1024 wide the checks above are all that can be asked. The height
    // follows the same rule by itself.
    if (form.Scale(1126) + frameWidth <= work.right - work.left) {
        EXPECT_EQ(client.right, form.Scale(1126));
    }
    if (form.Scale(637) + frameHeight <= work.bottom - work.top) {
        EXPECT_EQ(client.bottom, form.Scale(637));
    }
}

TEST_F(MainWindowTest, TheStyleChooserShowsTheLongestStyleNameWhole) {
    TMainForm form;
    form.FormCreate();
    form.Show();
    form.MenuVirtualImageClick();  // the side panel open
    Control& chooser = form.VCLStylesCB();
    HWND combo = chooser.Hwnd();
    int widest = 0;
    {
        WindowDc dc(combo);
        // The text is measured with the font the combo box really uses. A new device context
        // starts with the system font, whose widths would say nothing about what fits in the box.
        // The block puts the old font back and releases the context before the box is examined
        // further.
        SelectInDc font(dc.Get(), reinterpret_cast<HFONT>(::SendMessageW(combo, WM_GETFONT, 0, 0)));
        for (const std::u16string& name : StyleManager::Instance().StyleNames()) {
            const std::wstring wide = ToWide(name);
            SIZE extent{};
            ::GetTextExtentPoint32W(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &extent);
            widest = std::max<int>(widest, extent.cx);
        }
    }
    // Guards the comparisons below: with no styles, or a measurement that failed, the widest name
    // would be 0 and any box would be wide enough for it.
    ASSERT_GT(widest, 0);
    // The list is wide enough for the longest name beside a scroll bar.
    const int scrollBar = ::GetSystemMetricsForDpi(SM_CXVSCROLL, form.Dpi());
    EXPECT_GE(::SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), widest + scrollBar);
    // The box shows it beside its drop button: its right margin gives way
    // down to 4 pixels, and where the font is wider than even that allows
    // (Wine's fallback for Segoe UI is), the chooser's font steps down.
    COMBOBOXINFO info{};
    // As with other sized structures of the system, GetComboBoxInfo refuses the call when this is
    // not set. Its rcItem is the part that holds the text, without the drop button.
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetComboBoxInfo(combo, &info));
    RECT box;
    RECT panel;
    ::GetWindowRect(combo, &box);
    ::GetWindowRect(form.SplitView().Hwnd(), &panel);
    EXPECT_LE(box.right, panel.right - form.Scale(4));
    EXPECT_GE(info.rcItem.right - info.rcItem.left, widest) << "the name is cut in the box";
    // The font may shrink to fit the name, but not below 11 pixels, so the name has to fit without
    // becoming unreadable.
    EXPECT_GE(chooser.font.pixelHeight, 11);
    EXPECT_EQ(form.SplitView().Bounds().Width(), form.Scale(200));  // the panel keeps its width
}

TEST_F(MainWindowTest, RemovingASessionErasesItsSectionAndItsCard) {
    WriteConfig(u"[One]\r\nhost=1\r\n[Two]\r\nhost=2\r\n[Three]\r\nhost=3\r\n");
    TMainForm form;
    form.Show();
    // Flow positions count from 0, so this is "Two". Taking the middle card shows that its
    // neighbours on both sides are left in place.
    Click(form, PointOn(form, 1, CardPart::Remove));
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"One", u"Three"}));
    EXPECT_FALSE(CardList::Instance().Contains(u"Two"));
    EXPECT_EQ(SettingsManager().ReadSections(), (std::vector<std::u16string>{u"One", u"Three"}));
    // FlowCount and CardCount part company here: the card has left the flow and the list, but its
    // object still exists. It is in the middle of handling its own click, and destroying it there
    // would pull the object out from under the running code.
    EXPECT_EQ(form.Dashboard().CardCount(), 3u);  // destroyed only after the click has been handled
    PumpMessages();
    EXPECT_EQ(form.Dashboard().CardCount(), 2u);
}

TEST_F(MainWindowTest, ARemoveTheFileRefusesLeavesTheCard) {
    WriteConfig(u"[Kept]\r\nhost=1\r\n");
    TMainForm form;
    form.Show();
    {
        // Sharing for reading alone lets the program read the file but makes opening it for
        // writing fail for as long as this handle lives. The block limits that to the click.
        UniqueHandle holder(::CreateFileW(folder.ConfigPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        Click(form, PointOn(form, 0, CardPart::Remove));
    }
    ASSERT_EQ(ui.shownErrors.size(), 1u);
    // The first 19 characters are the fixed beginning, the last of them a space. The path that
    // follows depends on the test's folder.
    EXPECT_EQ(ui.shownErrors[0].substr(0, 19), u"Unable to write to ");
    // The file has to be written before the card is taken away. In the other order, a refused
    // write would leave a session in the file that the dashboard no longer shows.
    EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Kept"});
    EXPECT_TRUE(CardList::Instance().Contains(u"Kept"));
}

TEST_F(MainWindowTest, ClicksOnStatusPicturesDoNothingAndTheDashboardPaintsOnlyWhatIsInView) {
    std::u16string text;
    // Counting from 10000 gives every name the same length, S10000 to S11999.
    for (int i = 0; i < 2000; ++i) text += u"[S" + ToU16(std::to_wstring(10000 + i)) + u"]\r\nhost=h\r\n";
    WriteConfig(text);
    TMainForm form;
    form.Show();
    DashboardView& view = form.Dashboard();
    EXPECT_EQ(view.FlowCount(), 2000u);
    RECT client;
    ::GetClientRect(view.Hwnd(), &client);
    HDC screen = ::GetDC(view.Hwnd());
    // PaintInto returns how many items it drew. With 2000 cards a result below 60 shows that cards
    // out of view are passed over, while the check for more than 0 keeps an empty paint from
    // passing.
    const std::size_t painted = view.PaintInto(screen, client);
    ::ReleaseDC(view.Hwnd(), screen);
    EXPECT_GT(painted, 0u);
    EXPECT_LT(painted, 60u);
    // Two parts of a card that are pictures and not buttons. A click on them must neither remove
    // the card nor bring up an error.
    Click(form, PointOn(form, 0, CardPart::Status));
    Click(form, PointOn(form, 0, CardPart::Input));
    EXPECT_EQ(view.FlowCount(), 2000u);
    EXPECT_TRUE(ui.shownErrors.empty());
}

// --- Sessions and the master password, through the dialogs -----------------

namespace {

// Answers the dialogs the program opens, in order: each step gets the dialog
// shown, acts on it, and closes it.
class DialogScript {
public:
    using Step = std::function<void(Form&)>;
    // The hook is one for all forms and holds the address of this object, so the script must stay
    // where it was built. A script made later takes over from an earlier one, and when either ends
    // no script is installed. It has to exist before the code that opens a dialog, which for an
    // encrypted file is the form's constructor.
    explicit DialogScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        Form::SetModalHookForTesting([this](Form& form) {
            // The assertion leaves the hook alone and not the test, which goes on with a failure
            // recorded. No step is run for the extra dialog.
            ASSERT_LT(next_, steps_.size()) << "an unexpected dialog";
            // The index moves on before the step runs, so a dialog opened from within a step would
            // get the next step and not the same one again. Played therefore counts the steps
            // begun.
            steps_[next_++](form);
        });
    }
    ~DialogScript() { Form::SetModalHookForTesting(nullptr); }
    std::size_t Played() const { return next_; }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

// The default for the repeated password is a character nobody types, and it stands for "the same
// as the first". An empty string could not serve, as a test may want to leave the second field
// empty. The old password is empty unless given.
DialogScript::Step TypePassword(std::u16string password, std::u16string again = u"\x1", std::u16string old = u"") {
    // The strings are copied into the step because it runs later, when the arguments of this call
    // are gone.
    return [=](Form& form) {
        // The cast is to a reference, so a dialog of another kind throws here instead of being
        // filled in wrongly.
        auto& dialog = dynamic_cast<TPasswordDialog&>(form);
        // The same dialog asks at start, sets a first password and changes one, showing different
        // fields each time. Filling in just the visible ones lets one helper serve all three.
        if (dialog.EditOldPass->Visible()) dialog.EditOldPass->SetText(old);
        dialog.EditNewPass->SetText(password);
        if (dialog.EditNewPass2->Visible()) dialog.EditNewPass2->SetText(again == u"\x1" ? password : again);
        dialog.ButtonOK->Click();
    };
}

DialogScript::Step CancelDialog() {
    // Needs nothing but the base class, so it can answer a password prompt and a session editor
    // alike.
    return [](Form& form) { form.EndModal(Form::ModalResult::Cancel); };
}

// Runs the given changes and then presses Save. Whatever a test wants to happen between the
// opening of the editor and its saving, such as a save by another copy, goes into the callback.
DialogScript::Step EditSession(std::function<void(TAddCard&)> edit) {
    return [=](Form& form) {
        auto& editor = dynamic_cast<TAddCard&>(form);
        edit(editor);
        editor.Save->Click();
    };
}

}  // namespace

TEST_F(MainWindowTest, ANewSessionGetsACardLastAndItsSectionInTheFile) {
    WriteConfig(u"[First]\r\nhost=1\r\n");
    TMainForm form;
    form.Show();
    DialogScript script({EditSession([](TAddCard& editor) {
        editor.CustomName->SetText(u"Second");
        editor.HostPort->SetText(u"second.lan:5901");
        editor.Password->SetText(u"secret");
    })});
    // The tile for a new session comes before the first card, so a point 50 pixels left of that
    // card falls on it. The position is taken from the card because the margins depend on the
    // width of the window.
    Click(form, Point{form.Dashboard().CardBounds(form.Dashboard().CardAt(0)).left - 50, form.Scale(49 + 60)});
    EXPECT_EQ(script.Played(), 1u);
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"First", u"Second"}));
    TfrmCard* card = CardList::Instance().Find(u"Second");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->CardSettings.host, u"second.lan:5901");
    SettingsManager store;
    // A store made here has to read the file, so this checks what was saved. The password is
    // looked for in the store and not on the card, which is loaded without it.
    ASSERT_TRUE(store.LoadSession(u"Second", u""));
    EXPECT_EQ(store.Settings().password, u"secret");
    // Not typed in the editor: a new session gets this value by default, and it must reach the
    // file with the others.
    EXPECT_EQ(store.Settings().notification, u"Notification");
}

TEST_F(MainWindowTest, ANewSessionUnderAStoredNameInAnyCaseAsksAndReplacesItUnderTheStoredSpelling) {
    // One round types the stored name in another case, the other types it exactly. Both must lead
    // to the same question and the same result, so the comparison with stored names has to ignore
    // case.
    for (const std::u16string typed : {u"alpha", u"Alpha"}) {
        SCOPED_TRACE(ToWide(typed).c_str());
        {
            SettingsManager store;
            store.Settings() = SampleSession(u"old");
            store.SaveSession(u"Alpha", u"");
            store.Settings() = SampleSession(u"other");
            store.SaveSession(u"Beta", u"");
        }
        // Kept so that the answer "No" can be shown to have left every byte alone.
        const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
        TMainForm form;
        std::vector<std::u16string> questions;
        // One answer for each press of Save: first No, then Yes. The list is shortened as the
        // questions come, and the text of each is kept for the check below.
        std::vector<bool> answers = {false, true};
        SetQuestionAnswerForTesting([&](const std::u16string& question) {
            questions.push_back(question);
            const bool answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        DialogScript script({[&](Form& dialog) {
            auto& editor = dynamic_cast<TAddCard&>(dialog);
            editor.CustomName->SetText(typed);
            editor.HostPort->SetText(u"new.lan");
            editor.Save->Click();  // No: the dialog stays open with what was typed
            // No result means that the dialog has not closed. Losing what was typed because of a
            // No would make the user start over.
            EXPECT_EQ(editor.Result(), Form::ModalResult::None);
            EXPECT_EQ(editor.CustomName->Text(), typed);
            EXPECT_EQ(editor.HostPort->Text(), u"new.lan");
            EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
            editor.Save->Click();  // Yes
        }});
        form.AddSessionClick();
        SetQuestionAnswerForTesting(nullptr);
        EXPECT_EQ(questions, std::vector<std::u16string>(2, u"A session named \"Alpha\" already exists. Replace it?"));
        // The card keeps its place as well as its spelling: Alpha is still in front of Beta, so
        // the session was replaced where it stood and not removed and added again.
        EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"Alpha", u"Beta"}));  // no second card
        EXPECT_EQ(CardList::Instance().Find(u"Alpha")->CardSettings.host, u"new.lan");  // at once
        // Looking up a card does respect case, unlike the check for an existing name. It finds
        // nothing under the typed spelling, which shows that no second entry was made for it.
        EXPECT_EQ(CardList::Instance().Find(u"alpha"), nullptr);
        // A file begun by the store carries the ZeltoViewer section in front of the sessions.
        // Files written by WriteConfig have it only where the text says so.
        EXPECT_EQ(SettingsManager().ReadSections(), (std::vector<std::u16string>{u"ZeltoViewer", u"Alpha", u"Beta"}));
        SettingsManager store;
        ASSERT_TRUE(store.LoadSession(u"Alpha", u""));
        EXPECT_EQ(store.Settings().host, u"new.lan");
        EXPECT_TRUE(store.Settings().password.empty());  // replaced whole, the password included
        ASSERT_TRUE(store.LoadSession(u"Beta", u""));
        // The sample gets its name set by hand because a loaded session carries the name of its
        // section, and the comparison covers all the fields.
        EXPECT_EQ(store.Settings(), [] { SessionSettings s = SampleSession(u"other"); s.name = u"Beta"; return s; }());
        ::DeleteFileW(folder.ConfigPath().c_str());
    }
}

TEST_F(MainWindowTest, AFileThatCannotBeReadAtStartIsNamedInTheDashboardAndNeverWritten) {
    {
        SettingsManager store;
        store.Settings() = SampleSession(u"kept");
        store.SaveSession(u"Kept", u"");
    }
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    // The form is held in an optional so that its constructor can run while the file is locked and
    // the form can outlive the lock. A plain local inside the block would be gone with it.
    std::optional<TMainForm> form;
    {
        // Sharing nothing means that even opening the file to read it fails. The block has to
        // cover the construction, since that is when the form reads the file.
        UniqueHandle exclusive(::CreateFileW(folder.ConfigPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(exclusive);
        form.emplace();
    }
    form->FormCreate();
    form->Show();
    // An empty dashboard alone would look like a file without sessions, so the notice has to tell
    // the two apart.
    EXPECT_EQ(form->Dashboard().FlowCount(), 0u);
    const std::u16string& notice = form->Dashboard().Notice();
    const std::u16string start = u"The configuration file could not be read (" + ToU16(folder.ConfigPath()) + u": ";
    EXPECT_EQ(notice.substr(0, start.size()), start);
    EXPECT_GT(notice.size(), start.size() + 20);  // the reason as Windows says it
    EXPECT_NE(notice.find(u"). Your sessions are kept in it untouched; nothing will be written to it until the program "
                          u"is restarted."),
              std::u16string::npos);

    // The file is free again, but this run shows none of its sessions: it
    // keeps its hands off the file.
    form->VCLStylesCB().SetText(u"Glossy");
    // Called directly and not through a message, the handler lets its error out to the caller.
    // That is why this refusal is not among the two messages counted below.
    EXPECT_THROW(form->VCLStylesCBChange(), AppError);
    DialogScript script({[](Form& dialog) {
                             auto& editor = dynamic_cast<TAddCard&>(dialog);
                             editor.CustomName->SetText(u"New");
                             editor.HostPort->SetText(u"new.lan");
                             editor.Save->Click();
                             // The failed save leaves the editor open, so the step has to close it
                             // itself, or the dialog would go on waiting.
                             EXPECT_EQ(editor.Result(), Form::ModalResult::None);
                             editor.EndModal(Form::ModalResult::Cancel);
                         },
                         TypePassword(u"first")});
    form->AddSessionClick();
    form->btnPasword().Click();
    EXPECT_EQ(script.Played(), 2u);
    // Three ways of writing have been tried by now: a style, a new session and a password. Writing
    // any of them would mean building a file from an empty list of sessions and replacing the
    // stored ones with it.
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
    ASSERT_EQ(ui.shownErrors.size(), 2u);
    for (const std::u16string& error : ui.shownErrors) {
        EXPECT_NE(error.find(u"could not be read when the program started"), std::u16string::npos);
    }
    EXPECT_TRUE(form->MasterPassword.empty());
    // The first form ends before the next begins, as a restart would have it, and the shared card
    // list is free for the new one.
    form.reset();

    TMainForm restarted;  // a new start reads the file and may write again
    restarted.FormCreate();
    EXPECT_TRUE(restarted.Dashboard().Notice().empty());
    EXPECT_EQ(CardNames(restarted), std::vector<std::u16string>{u"Kept"});
    restarted.VCLStylesCB().SetText(u"Glossy");
    restarted.VCLStylesCBChange();
    EXPECT_EQ(SettingsManager().ReadTheme(), u"Glossy");
}

TEST_F(MainWindowTest, SettingAPasswordWhileTheFileIsLockedFailsAndKeepsNoPassword) {
    WriteConfig(u"[A]\r\nhost=a\r\n");
    // Made before the lock, so this form has read the file properly. What is refused later is the
    // write alone, unlike in a start that could not read.
    TMainForm form;
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    {
        UniqueHandle exclusive(::CreateFileW(folder.ConfigPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(exclusive);
        DialogScript script({TypePassword(u"first")});
        form.btnPasword().Click();
        EXPECT_EQ(script.Played(), 1u);
    }
    EXPECT_EQ(ui.shownErrors, std::vector<std::u16string>{u"Unable to write to " + ToU16(folder.ConfigPath())});
    // The password is kept only after the file has been rewritten under it. Were it kept
    // regardless, the next session would be saved encrypted beside a plain one, and the two would
    // not open with one password.
    EXPECT_TRUE(form.MasterPassword.empty());
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
    // Sessions saved afterwards stay plain beside the others.
    DialogScript script({EditSession([](TAddCard& editor) {
        editor.CustomName->SetText(u"B");
        editor.HostPort->SetText(u"b");
    })});
    form.AddSessionClick();
    SettingsManager store;
    EXPECT_FALSE(store.IsEncrypted());
    // An empty password opens both, the old session and the file as a whole, so adding B has not
    // turned anything into encrypted text.
    EXPECT_TRUE(store.LoadSession(u"A", u""));
    EXPECT_EQ(store.Settings().host, u"a");
}

TEST_F(MainWindowTest, APasswordSetBeforeAnySessionSaysItWillApplyToTheSessionsSaved) {
    const std::u16string later = u"The password will apply to the sessions you save.";
    TMainForm form;
    form.Show();
    {
        DialogScript script({TypePassword(u"first")});
        form.btnPasword().Click();
        EXPECT_EQ(script.Played(), 1u);
    }
    // The list of shown errors also receives plain information like this, so its size counts
    // messages of both kinds.
    EXPECT_EQ(ui.shownErrors, std::vector<std::u16string>{later});
    EXPECT_EQ(form.MasterPassword, u"first");
    // The password lives in the form alone until a session is saved. Closing the program before
    // that forgets it.
    EXPECT_FALSE(FileExists(folder.ConfigPath()));  // nothing to encrypt yet
    {
        // The old password is asked for even though no file exists to check it against, so it has
        // to be compared with the one the form holds.
        DialogScript script({TypePassword(u"second", u"second", u"first")});
        form.btnPasword().Click();
    }
    EXPECT_EQ(ui.shownErrors, (std::vector<std::u16string>{later, later}));
    EXPECT_EQ(form.MasterPassword, u"second");

    // The first session saved carries it.
    DialogScript script({EditSession([](TAddCard& editor) {
        editor.CustomName->SetText(u"A");
        editor.HostPort->SetText(u"a.lan");
    })});
    form.AddSessionClick();
    SettingsManager store;
    // A fresh store knows nothing of the form's password, so its agreement shows that the file
    // itself now carries the second one.
    EXPECT_TRUE(store.CheckPassword(u"second"));
    ASSERT_TRUE(store.LoadSession(u"A", u"second"));
    EXPECT_EQ(store.Settings().host, u"a.lan");
    EXPECT_EQ(ui.shownErrors.size(), 2u);
}

TEST_F(MainWindowTest, SettingAPasswordWhereAFileTakesTheFoldersPlaceSaysSoAndKeepsNoPassword) {
    // The blocker is an ordinary file of one byte whose path is then given out as the
    // configuration folder. A path beneath a file cannot be created, which Windows reports as
    // ERROR_PATH_NOT_FOUND.
    const std::wstring blocker = folder.Folder() + L"\\ZeltoVNCManager";
    WriteBytes(blocker, {'x'});
    SetConfigFolderForTesting(blocker);
    // Gives the folder setting back even when an assertion leaves the test early. It is declared
    // before the form, so the form is destroyed while the blocked folder is still in force and
    // cannot touch another one on its way out.
    struct Restore {
        std::wstring folder;
        ~Restore() { SetConfigFolderForTesting(folder); }
    } restore{folder.Folder()};
    TMainForm form;
    form.Show();
    {
        DialogScript script({TypePassword(u"first")});
        form.btnPasword().Click();
        EXPECT_EQ(script.Played(), 1u);
    }
    EXPECT_EQ(ui.shownErrors, std::vector<std::u16string>{u"Unable to write to " + ToU16(blocker + L"\\config.ini") +
                                                          u": " + WindowsErrorText(ERROR_PATH_NOT_FOUND) + u"."});
    EXPECT_TRUE(form.MasterPassword.empty());
    // The blocker must still hold its one byte: making room for the folder by deleting the file in
    // its way would destroy something the program does not own.
    EXPECT_EQ(ReadBytes(blocker), (std::vector<std::uint8_t>{'x'}));
}

TEST_F(MainWindowTest, EditingFromACardShowsTheStoredValuesAndUpdatesTheCardAtOnce) {
    {
        SettingsManager store;
        store.Settings() = SampleSession(u"edit");
        store.SaveSession(u"Edit me", u"");
    }
    TMainForm form;
    form.Show();
    std::u16string shownPassword;
    bool nameLocked = false;
    // Two answers for two openings of the editor: the first cancels, the second changes the host
    // and the view-only setting. The values seen in the editor are copied out, as the dialog is
    // gone by the time they are checked.
    DialogScript script({
        [](Form& form) { form.EndModal(Form::ModalResult::Cancel); },
        EditSession([&](TAddCard& editor) {
            shownPassword = editor.Password->Text();
            nameLocked = !editor.CustomName->Enabled();
            editor.HostPort->SetText(u"moved.lan:5902");
            editor.ViewOnly->SetChecked(false);
        }),
    });
    // A reference to the card is held across both edits, so the checks below also need the edit to
    // update this very object and not to put a new card in its place.
    TfrmCard& card = *CardList::Instance().Find(u"Edit me");
    // A copy and not a reference, since the card's own settings are about to change.
    const SessionSettings before = card.CardSettings;
    Click(form, PointOn(form, 0, CardPart::Settings));  // cancelled: nothing changes
    EXPECT_EQ(card.CardSettings.host, before.host);
    Click(form, PointOn(form, 0, CardPart::Settings));
    EXPECT_EQ(script.Played(), 2u);
    EXPECT_EQ(shownPassword, u"pw-edit");  // fetched for the editor, though the card was loaded without it
    EXPECT_TRUE(nameLocked);
    EXPECT_EQ(card.CardSettings.host, u"moved.lan:5902");
    EXPECT_TRUE(card.State().full && !card.State().viewOnly);
    // The address to probe is kept apart from the card, in the list's entries. Had it not followed
    // the edit, the card would show the new host and the status of the old one.
    EXPECT_EQ(CardList::Instance().Entries().Find(u"Edit me")->hostText, u"moved.lan:5902");
    SettingsManager store;
    ASSERT_TRUE(store.LoadSession(u"Edit me", u""));
    EXPECT_EQ(store.Settings().host, u"moved.lan:5902");
    // The editor was given the stored password, so saving without touching that field keeps it. An
    // editor opened with an empty field would have wiped it.
    EXPECT_EQ(store.Settings().password, u"pw-edit");
}

TEST_F(MainWindowTest, SettingAndChangingTheMasterPassword) {
    WriteConfig(u"[A]\r\nhost=a\r\n");
    TMainForm form;
    form.Show();
    {
        // The file has sessions but no password yet, so the step supplies no old one.
        DialogScript script({TypePassword(u"first")});
        form.btnPasword().Click();
        EXPECT_EQ(script.Played(), 1u);
    }
    EXPECT_EQ(form.MasterPassword, u"first");
    EXPECT_TRUE(SettingsManager().CheckPassword(u"first"));

    // The encrypted bytes are kept so that the wrong old password can be shown to change nothing
    // in the file, not merely to bring up a message.
    const std::vector<std::uint8_t> encrypted = ReadBytes(folder.ConfigPath());
    {
        DialogScript script({TypePassword(u"second", u"second", u"wrong")});
        form.btnPasword().Click();
    }
    EXPECT_EQ(ui.shownErrors, std::vector<std::u16string>{u"Incorrect password"});
    EXPECT_EQ(form.MasterPassword, u"first");
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), encrypted);

    {
        DialogScript script({TypePassword(u"second", u"second", u"first")});
        form.btnPasword().Click();
    }
    EXPECT_EQ(form.MasterPassword, u"second");
    SettingsManager store;
    EXPECT_FALSE(store.CheckPassword(u"first"));
    // The session was encrypted under the first password and must now open under the second, so
    // changing the password has to rewrite the stored values and not just the check.
    ASSERT_TRUE(store.LoadSession(u"A", u"second"));
    EXPECT_EQ(store.Settings().host, u"a");

    // A card made before the change saves under the new password.
    DialogScript script({EditSession([](TAddCard& editor) { editor.User->SetText(u"bob"); })});
    // The card was made while the file was plain. Its editor has to use the password the form
    // holds now, not one remembered from when the card was made, or this save would not open with
    // the rest.
    CardList::Instance().Find(u"A")->imgSettingsClick();
    SettingsManager after;
    ASSERT_TRUE(after.LoadSession(u"A", u"second"));
    EXPECT_EQ(after.Settings().user, u"bob");
}

TEST_F(MainWindowTest, AnEncryptedFileAsksForItsPasswordAtStart) {
    {
        SettingsManager store;
        store.Settings() = SampleSession(u"s");
        store.SaveSession(u"Secret", u"pw");
    }
    const std::vector<std::uint8_t> file = ReadBytes(folder.ConfigPath());
    {
        // The script comes before the form because the constructor asks for the password. It is
        // also destroyed after the form, so the hook is in place for the form's whole life.
        DialogScript script({TypePassword(u"pw")});
        TMainForm form;
        EXPECT_EQ(form.MasterPassword, u"pw");
        EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Secret"});
    }
    EXPECT_TRUE(ui.shownErrors.empty());
    {
        // A slip is said and asked again.
        DialogScript script({TypePassword(u"wrong"), TypePassword(u"pw")});
        TMainForm form;
        EXPECT_EQ(script.Played(), 2u);
        EXPECT_EQ(form.MasterPassword, u"pw");
        EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Secret"});
    }
    EXPECT_EQ(ui.shownErrors, std::vector<std::u16string>{u"Incorrect password"});
    ui.shownErrors.clear();
    {
        // Three wrong tries end the start; OK with nothing typed is one.
        DialogScript script({TypePassword(u"wrong"), TypePassword(u""), TypePassword(u"PW"), TypePassword(u"pw")});
        // The constructor throws, so no form comes into being and none has to be closed.
        EXPECT_THROW(TMainForm form, StartupAbandoned);
        EXPECT_EQ(script.Played(), 3u);
    }
    EXPECT_EQ(ui.shownErrors, std::vector<std::u16string>(3, u"Incorrect password"));
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), file);
}

// A large encrypted file is styled and asked for its password from its two
// ends while the rest is read. The style found at the end is only a likely
// one: an earlier style section wins once the whole file is in.
TEST_F(MainWindowTest, ALargeEncryptedFileTakesTheStyleTheWholeFileSaysAfterThePrompt) {
    // Every encrypted value takes 2048 digits: ten sessions put the middle
    // far from both ends. The style goes after `styleAfter` sessions.
    const std::vector<std::u16string> names = {u"S1", u"S2", u"S3", u"S4", u"S5",
                                               u"S6", u"S7", u"S8", u"S9", u"S10"};
    // Builds the file with the style after a given number of sessions. The loop runs one round
    // past the last name so that the style can also go at the very end: 10 writes it after S10 and
    // then stops, while 4 writes it between S4 and S5.
    const auto make = [&](std::size_t styleAfter, std::u16string_view style) {
        ::DeleteFileW(folder.ConfigPath().c_str());
        for (std::size_t i = 0; i <= names.size(); ++i) {
            if (i == styleAfter) SettingsManager().WriteTheme(style);
            if (i == names.size()) break;
            // Each session goes through a new store, so it is added to what the file holds at that
            // moment, the style included.
            SettingsManager store;
            store.Settings() = SampleSession(names[i]);
            store.SaveSession(names[i], u"pw");
        }
        return ReadBytes(folder.ConfigPath());
    };
    const std::vector<std::uint8_t> atTheEnd = make(names.size(), u"Windows10 SlateGray");
    const std::vector<std::uint8_t> inTheMiddle = make(4, u"Glossy");
    std::vector<std::uint8_t> inTheMiddleAndAtTheEnd = inTheMiddle;
    const std::vector<std::uint8_t> more = Utf16LEFile(u"[Theme]\r\ntheme=Windows10 SlateGray\r\n");
    // The text is joined to the bytes of a finished file, so its two leading bytes, the byte order
    // mark, are left off. The file then has two style sections, Glossy in the middle and SlateGray
    // at the end, which the store would not write itself.
    inTheMiddleAndAtTheEnd.insert(inTheMiddleAndAtTheEnd.end(), more.begin() + 2, more.end());  // no second mark

    // The file is held by reference; the three vectors above live until the test ends, so the
    // references stay good.
    struct Case {
        const std::vector<std::uint8_t>& file;
        std::u16string_view atThePrompt;  // the style the prompt shows in
        std::u16string_view style;        // the one the window keeps
    };
    // The cases are: the style at the end, found before the prompt and right; the style in the
    // middle alone, where the prompt has to wait for it; and both, where the prompt appears in
    // SlateGray and the window then settles on Glossy.
    const Case cases[] = {{atTheEnd, u"Windows10 SlateGray", u"Windows10 SlateGray"},
                          {inTheMiddle, u"Glossy", u"Glossy"},  // neither end tells: the whole read first
                          {inTheMiddleAndAtTheEnd, u"Windows10 SlateGray", u"Glossy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Utf16ToUtf8(c.style));
        WriteBytes(folder.ConfigPath(), c.file);
        // Without this, the style left over from the case before could be taken for one found in
        // the file: the second and third cases both end in Glossy.
        StyleManager::Instance().SetStyle(u"Windows10 Blue");
        std::u16string styleAtThePrompt;
        DialogScript script({[&](Form& dialog) {
            // The style is noted before the password is typed, because the form may change it once
            // the whole file has been read.
            styleAtThePrompt = StyleManager::Instance().ActiveName();
            TypePassword(u"pw")(dialog);
        }});
        TMainForm form;
        EXPECT_EQ(script.Played(), 1u);
        EXPECT_EQ(styleAtThePrompt, c.atThePrompt);
        EXPECT_EQ(form.MasterPassword, u"pw");
        EXPECT_EQ(StyleManager::Instance().ActiveName(), c.style);
        EXPECT_EQ(CardNames(form), names);
    }
}

TEST_F(MainWindowTest, AfterACancelledPromptNothingDamagesTheEncryptedSessions) {
    {
        SettingsManager store;
        store.Settings() = SampleSession(u"s");
        store.SaveSession(u"Secret", u"pw");
        store.Settings() = SampleSession(u"t");
        store.SaveSession(u"Other", u"pw");
    }
    // This script stays in scope until the test ends, but the one made further down replaces it,
    // and when that one goes no script is left. Its single step is used up by the constructor
    // below.
    DialogScript prompt({CancelDialog()});
    TMainForm form;
    form.FormCreate();
    form.Show();
    EXPECT_TRUE(form.MasterPassword.empty());
    // A cancelled prompt does not end the start, unlike three wrong passwords. The form opens
    // without sessions and has to refuse whatever would need the password.
    EXPECT_EQ(form.Dashboard().FlowCount(), 0u);
    // The dashboard says why it is empty.
    EXPECT_EQ(form.Dashboard().Notice(),
              u"The configuration file is encrypted. Restart the program and enter the master password to see and "
              u"change sessions.");
    const std::vector<std::uint8_t> file = ReadBytes(folder.ConfigPath());

    const std::u16string locked =
        u"The configuration file is encrypted. Restart the program and enter the master password to change sessions.";
    // Through the button the refusal is shown to the user and lands in the list of errors. The
    // calls below go to the handlers directly, so their refusals arrive as exceptions. That is why
    // just one message is expected in the list at the end.
    form.btnPasword().Click();
    {
        // The editor is refused before it opens, from the tile and from a
        // card alike: the user types nothing in vain.
        DialogScript editor({[](Form& dialog) { dialog.EndModal(Form::ModalResult::Cancel); }});
        for (const auto& open : std::vector<std::function<void()>>{
                 [&] { form.AddSessionClick(); },
                 [&] { form.CreateCard(u"Shown anyway", SampleSession(u"c"), true).imgSettingsClick(); }}) {
            // The message is compared and not merely the type of the exception, as a failure of
            // another kind could also be an AppError.
            try {
                open();
                ADD_FAILURE() << "the editor was not refused";
            } catch (const AppError& error) {
                EXPECT_EQ(error.Message(), locked);
            }
        }
        // The step would have cancelled any editor that opened, and the test would otherwise never
        // notice. The count of 0 shows that the refusal came first.
        EXPECT_EQ(editor.Played(), 0u);
    }
    {
        // Should an editor be open anyway, its Save refuses too.
        TAddCard editor(form.Hwnd(), form.MasterPassword);
        editor.CustomName->SetText(u"New");
        editor.HostPort->SetText(u"new.lan");
        EXPECT_THROW(editor.SaveClick(), AppError);
        EXPECT_EQ(editor.Result(), Form::ModalResult::None);
    }
    // So is removing a session: it could never be put back.
    try {
        // The card has no section in the file, yet the removal must fail because the file is
        // locked to this run and not because the name is missing; the message below tells which it
        // was.
        CardList::Instance().Find(u"Shown anyway")->imgRemoveClick();
        ADD_FAILURE() << "the removal was not refused";
    } catch (const AppError& error) {
        EXPECT_EQ(error.Message(), locked);
    }
    EXPECT_EQ(ui.shownErrors, (std::vector<std::u16string>{locked}));
    // Compared before the style is stored, which does change the file. Moving this line below that
    // step would make it fail for a good reason.
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), file);
    EXPECT_EQ(form.Dashboard().FlowCount(), 1u);  // only the card made by hand above

    form.VCLStylesCB().SetText(u"Glossy");
    form.VCLStylesCBChange();  // the style is plain: it may still be stored
    EXPECT_EQ(SettingsManager().ReadTheme(), u"Glossy");
    SettingsManager store;
    // Both sessions still open with their password after the style was written, so storing the
    // style carries the encrypted sections over untouched.
    EXPECT_TRUE(store.LoadSession(u"Secret", u"pw"));
    EXPECT_TRUE(store.LoadSession(u"Other", u"pw"));
}

TEST_F(MainWindowTest, APreviewTakesTheViewerWindowIntoTheCardAndGivesItBack) {
    WriteConfig(u"[Live]\r\nhost=l\r\nuseEncryption=1\r\n");
    TMainForm form;
    form.Show();
    TfrmCard& card = *CardList::Instance().Find(u"Live");
    card.SetOnline(true);

    // Any top-level window stands in for the viewer, at home in a host of its own.
    UniqueWindow viewer(::CreateWindowExW(0, L"STATIC", L"viewer", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                          nullptr, nullptr, nullptr));
    // A second window plays the viewer's own page. Having a home other than the desktop lets the
    // end of the test tell "given back" from "let go".
    UniqueWindow home(::CreateWindowExW(0, L"STATIC", L"home", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                                        nullptr, nullptr, nullptr));
    // Declared after both windows, so it is destroyed before them and still finds them alive.
    EmbeddedWindow embedded(viewer.Get());
    embedded.Embed(home.Get());
    card.ShowPreview(embedded);
    ASSERT_NE(card.PreviewPanel(), nullptr);
    // GetAncestor is asked for the true parent. GetParent would answer with the owner for a popup
    // window, so it could not show where the viewer really sits.
    EXPECT_EQ(::GetAncestor(viewer.Get(), GA_PARENT), card.PreviewPanel());
    EXPECT_EQ(::GetParent(card.PreviewPanel()), form.Dashboard().Hwnd());
    RECT panel;
    RECT shown;
    ::GetClientRect(card.PreviewPanel(), &panel);
    ::GetWindowRect(viewer.Get(), &shown);
    EXPECT_EQ(panel.right, form.Scale(185));
    EXPECT_EQ(panel.bottom, form.Scale(107));
    // The viewer was 800 by 600 and must now fill the panel exactly, so moving it into the card
    // has to resize it as well as give it a new parent.
    EXPECT_EQ(shown.right - shown.left, panel.right);
    EXPECT_EQ(shown.bottom - shown.top, panel.bottom);
    EXPECT_TRUE(card.InPreview());

    card.SetOnline(false);  // no status picture on top of the preview
    // A status that arrives during the preview is held back from the picture: neither of the two
    // is shown until the preview is over.
    EXPECT_FALSE(card.State().offline || card.State().online);

    // Leaving the preview never takes the viewer along: it goes home.
    card.HidePreview();
    EXPECT_EQ(card.PreviewPanel(), nullptr);
    EXPECT_TRUE(::IsWindow(viewer.Get()));
    EXPECT_EQ(::GetAncestor(viewer.Get(), GA_PARENT), home.Get());
    EXPECT_FALSE(card.InPreview());
    // The buttons and the encryption picture come back with the end of the preview, while the
    // status waits, because the last result may be out of date by then.
    EXPECT_TRUE(card.State().remove && card.State().settings && card.State().encryption);
    EXPECT_FALSE(card.State().offline || card.State().online);  // until the next result
}

// --- Finding and opening sessions from the keyboard --------------------------

namespace {

// The messages are sent and not queued, so they reach this window whether or not it has the focus,
// and no WM_CHAR is made from them. Tests that need typed characters send WM_CHAR themselves.
void Key(HWND window, UINT key) {
    ::SendMessageW(window, WM_KEYDOWN, key, 0);
    ::SendMessageW(window, WM_KEYUP, key, 0);
}

std::u16string WindowText(HWND window) {
    // Room for 255 characters and the closing zero; GetWindowText cuts a longer text. The array is
    // cleared first, so a window without text gives an empty string.
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return ToU16(text);
}

}  // namespace

TEST_F(MainWindowTest, TheArrowKeysMoveTheFocusAndEnterOpensWhatHasIt) {
    std::u16string text;
    // Seven cards, S0 to S6. The tile is item 0, so card i of the flow is item i + 1: End must
    // reach item 7, which is CardAt(6).
    for (int i = 0; i < 7; ++i) text += u"[S" + ToU16(std::to_wstring(i)) + u"]\r\nhost=h\r\n";
    WriteConfig(text);
    TMainForm form;
    form.Show();
    DashboardView& view = form.Dashboard();
    ::SetFocus(view.Hwnd());
    EXPECT_EQ(view.FocusedItem(), 0);  // the tile
    Key(view.Hwnd(), VK_RIGHT);
    Key(view.Hwnd(), VK_RIGHT);
    EXPECT_EQ(view.FocusedItem(), 2);
    Key(view.Hwnd(), VK_END);
    EXPECT_EQ(view.FocusedItem(), 7);
    // The last card was scrolled into view.
    const Rect last = view.CardBounds(view.CardAt(6));
    RECT client;
    ::GetClientRect(view.Hwnd(), &client);
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_GE(last.top, 0);
    Key(view.Hwnd(), VK_HOME);
    EXPECT_EQ(view.FocusedItem(), 0);

    // Installed before the key is sent, since the editor opens and is answered within that call.
    DialogScript script({CancelDialog()});
    Key(view.Hwnd(), VK_RETURN);  // the tile: a new session
    EXPECT_EQ(script.Played(), 1u);
}

TEST_F(MainWindowTest, TypingFiltersTheCardsByNameOrAddressAndEscapeClears) {
    WriteConfig(u"[Office PC]\r\nhost=office.lan\r\n[Lab]\r\nhost=10.0.0.7\r\n[Warehouse]\r\nhost=wh.lan\r\n");
    TMainForm form;
    form.Show();
    DashboardView& view = form.Dashboard();
    DashboardPage& page = form.DashboardPageWindow();
    ::SetFocus(view.Hwnd());
    // All three characters are sent to the view, even after the first has moved the focus into the
    // box. The view has to pass each one on, or the box would hold less than was typed. Upper case
    // is used to show that the search ignores case.
    for (char16_t c : std::u16string(u"LAN")) ::SendMessageW(view.Hwnd(), WM_CHAR, c, 0);
    EXPECT_EQ(::GetFocus(), page.SearchBox());  // the typing went into the search box
    EXPECT_EQ(WindowText(page.SearchBox()), u"LAN");
    // "LAN" is found in the addresses office.lan and wh.lan and in no name. "Lab" shares two
    // letters with it and must not match.
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"Office PC", u"Warehouse"}));
    ::SetWindowTextW(page.SearchBox(), L"10.0");
    EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Lab"});
    // In a dialog, Escape arrives as the command IDCANCEL. The page must say that it has handled
    // it, clear the search and give the focus back to the cards.
    EXPECT_TRUE(page.HandleDialogCommand(IDCANCEL));  // Escape in the box
    EXPECT_EQ(WindowText(page.SearchBox()), u"");
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"Office PC", u"Lab", u"Warehouse"}));
    EXPECT_EQ(::GetFocus(), view.Hwnd());

    // Setting the text through the view has to reach the search box too, as the box is expected to
    // be empty after the Escape that follows.
    view.SetSearchText(u"ware");
    Key(view.Hwnd(), VK_ESCAPE);  // Escape on the cards
    EXPECT_EQ(view.FlowCount(), 3u);
    EXPECT_EQ(WindowText(page.SearchBox()), u"");
}

namespace {

// A file of `count` sessions ("Server 1" ...) in `style`: more than a
// window's worth of cards from about twelve on.
std::u16string ServersInStyle(std::u16string_view style, int count) {
    std::u16string config = u"[theme]\r\ntheme=" + std::u16string(style) + u"\r\n";
    for (int i = 1; i <= count; ++i) {
        const std::u16string number = ToU16(std::to_wstring(i));
        config += u"[Server " + number + u"]\r\nhost=10.0.0." + number + u"\r\n";
    }
    return config;
}

// What a fresh paint of the dashboard draws, 0x00RRGGBB row by row.
std::vector<std::uint32_t> FreshlyPainted(DashboardView& view) {
    RECT client;
    ::GetClientRect(view.Hwnd(), &client);
    std::uint32_t* bits = nullptr;
    UniqueBitmap bitmap = CreatePixelBitmap(client.right, client.bottom, &bits);
    MemoryDc dc;
    {
        // The inner block takes the bitmap out of the device context again before its memory is
        // read.
        SelectInDc select(dc.Get(), bitmap.Get());
        view.PaintInto(dc.Get(), client);
        ::GdiFlush();
    }
    // The pixels are copied because their memory belongs to the bitmap, which is gone when the
    // function returns.
    std::vector<std::uint32_t> pixels(bits, bits + client.right * client.bottom);
    // GDI leaves nothing dependable in the top byte of a 32-bit pixel, so it is cleared. Two equal
    // pictures could otherwise compare as different.
    for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

}  // namespace

// A keystroke that leaves the same cards (names sharing their beginning)
// leaves the dashboard as it is: nothing to lay out or paint.
TEST_F(MainWindowTest, AKeystrokeThatLeavesTheSameCardsPaintsNothing) {
    WriteConfig(ServersInStyle(u"Windows", 16));
    TMainForm form;
    form.Show();
    DashboardView& view = form.Dashboard();
    view.SetSearchText(u"s");  // the focus moves from the tile to the first card
    ::UpdateWindow(view.Hwnd());
    // Nothing may be waiting to be painted at this point, otherwise the checks in the loop would
    // report an area left over from the first letter. They ask without clearing it, as the last
    // argument forbids an erase and no paint is begun.
    ASSERT_FALSE(::GetUpdateRect(view.Hwnd(), nullptr, FALSE));
    for (const char16_t* typed : {u"se", u"ser", u"server"}) {
        view.SetSearchText(typed);
        EXPECT_EQ(view.FlowCount(), 16u) << Utf16ToUtf8(typed);
        EXPECT_FALSE(::GetUpdateRect(view.Hwnd(), nullptr, FALSE)) << Utf16ToUtf8(typed);
    }
    view.SetSearchText(u"server 1");  // Server 1 and 10 to 16
    EXPECT_EQ(view.FlowCount(), 8u);
    EXPECT_TRUE(::GetUpdateRect(view.Hwnd(), nullptr, FALSE));
}

TEST_F(MainWindowTest, TheSearchBoxKeepsToTheRightMarginAsTheScrollBarComesAndGoes) {
    WriteConfig(ServersInStyle(u"Windows", 16));
    TMainForm form;
    form.Show();
    DashboardView& view = form.Dashboard();
    DashboardPage& page = form.DashboardPageWindow();
    // The box is a child of the page and not of the view, so its place is taken on the screen and
    // mapped into the view's client area, where the view states the rectangle it wants.
    const auto boxRight = [&] {
        RECT box;
        ::GetWindowRect(page.SearchBox(), &box);
        ::MapWindowPoints(nullptr, view.Hwnd(), reinterpret_cast<POINT*>(&box), 2);
        return static_cast<int>(box.right);
    };
    const auto hasScrollBar = [&] { return view.ScrollBarShown(); };
    ASSERT_TRUE(hasScrollBar());  // sixteen cards do not fit
    EXPECT_EQ(boxRight(), view.SearchBoxRect().right);
    // Remembered so that the end of the test can ask for exactly the same place again once the bar
    // is back, not just for agreement with the view at that moment.
    const int withBar = boxRight();

    view.SetSearchText(u"Server 16");  // one card: the bar goes
    ASSERT_FALSE(hasScrollBar());
    EXPECT_EQ(boxRight(), view.SearchBoxRect().right);
    EXPECT_GT(boxRight(), withBar);

    view.SetSearchText(u"");
    EXPECT_EQ(boxRight(), withBar);
}

// The dashboard draws its own scroll bar, in the style's colours: dragging
// its thumb and pressing its track scroll the cards, and neither opens one.
TEST_F(MainWindowTest, TheDrawnScrollBarScrollsAndTakesTheStylesColours) {
    WriteConfig(ServersInStyle(u"Glossy", 40));  // a dark style
    TMainForm form;
    form.FormCreate();
    form.Show();
    DashboardView& view = form.Dashboard();
    ASSERT_TRUE(view.ScrollBarShown());
    ASSERT_EQ(view.ScrollOffset(), 0);
    // Opening a session adds a page. If this number has not changed at the end, no press on the
    // bar went through to a card beneath it.
    const int pages = form.Pages().PageCount();
    // Unlike the helper for the title bar, this one marks the button as held during a move, as a
    // real drag does.
    const auto send = [&](UINT message, Point p) {
        ::SendMessageW(view.Hwnd(), message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y));
    };

    // The cards keep clear of the bar.
    const ScrollBarGeometry bar = view.ScrollBar();
    for (std::size_t i = 0; i < view.FlowCount(); ++i) EXPECT_LE(view.CardBounds(view.CardAt(i)).right, bar.track.left);

    // Drawn dark on a dark style: the track is near the surface, the thumb
    // stands out from it.
    RECT client;
    ::GetClientRect(view.Hwnd(), &client);
    const std::vector<std::uint32_t> painted = FreshlyPainted(view);
    const auto pixelAt = [&](Point p) {
        const std::uint32_t v = painted[static_cast<std::size_t>(p.y) * client.right + p.x];
        return Rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v));
    };
    const Palette& palette = StyleManager::Instance().Active();
    ASSERT_EQ(palette.name, u"Glossy");
    // With the view at the top the thumb is at the upper end, so a point just above the lower end
    // is bare track.
    const Color track = pixelAt(Point{bar.track.left + 1, bar.track.bottom - 2});
    const Color thumb = pixelAt(Point{(bar.thumb.left + bar.thumb.right) / 2, (bar.thumb.top + bar.thumb.bottom) / 2});
    // A contrast ratio of 1 means equal colours. The track may differ only slightly from the
    // surface, while the thumb needs at least 3 to be seen as something to take hold of.
    EXPECT_LT(ContrastRatio(track, palette.surface), 1.5);
    EXPECT_GE(ContrastRatio(thumb, palette.surface), 3.0);

    // Dragging the thumb down by half the track scrolls about half the way.
    const Point grip{(bar.thumb.left + bar.thumb.right) / 2, bar.thumb.top + 3};
    send(WM_LBUTTONDOWN, grip);
    // The thumb can travel the track's height less its own, so half of that is half of the
    // scrolling. With a track of 600 and a thumb of 100 the travel is 500: a drag of 250 should
    // bring the view to half its greatest offset.
    send(WM_MOUSEMOVE, Point{grip.x, grip.y + (bar.track.Height() - bar.thumb.Height()) / 2});
    send(WM_LBUTTONUP, Point{grip.x, grip.y + (bar.track.Height() - bar.thumb.Height()) / 2});
    // The track is as tall as the part that scrolls, so what the content has beyond it is the
    // furthest the view can go.
    const int maxOffset = view.ContentHeight() - (bar.track.Height());
    // The thumb moves in whole pixels and each stands for several of the content, so some rounding
    // is allowed: a twentieth of the range plus 2. For a range of 2000 the offset may be off by
    // 102 from 1000.
    EXPECT_NEAR(view.ScrollOffset(), maxOffset / 2, maxOffset / 20 + 2);
    const int afterDrag = view.ScrollOffset();

    // A press on the track below the thumb pages down by one view.
    const ScrollBarGeometry moved = view.ScrollBar();
    // Makes sure that there is still free track beneath the thumb; otherwise the press below would
    // take hold of the thumb and scroll nothing.
    ASSERT_LT(moved.thumb.bottom + 2, moved.track.bottom);
    send(WM_LBUTTONDOWN, Point{moved.track.left + 2, moved.track.bottom - 1});
    send(WM_LBUTTONUP, Point{moved.track.left + 2, moved.track.bottom - 1});
    // One page, but not beyond the end. From 1000 with a track of 600 the view goes to 1600 if the
    // range is 2000, and stops at 1500 if that is the range.
    EXPECT_EQ(view.ScrollOffset(), std::min(afterDrag + moved.track.Height(), maxOffset));

    // And back to the top by dragging past the start.
    const ScrollBarGeometry now = view.ScrollBar();
    const Point top{(now.thumb.left + now.thumb.right) / 2, now.thumb.top + 1};
    send(WM_LBUTTONDOWN, top);
    // A negative position is normal while the mouse is captured. The message packs it into 16
    // bits, so the view has to read it back as signed: -500 taken as unsigned would be 65036 and
    // scroll to the bottom.
    send(WM_MOUSEMOVE, Point{top.x, -500});
    send(WM_LBUTTONUP, Point{top.x, -500});
    EXPECT_EQ(view.ScrollOffset(), 0);
    EXPECT_EQ(form.Pages().PageCount(), pages) << "a press on the bar opened a session";
}

// Scrolling shows what a fresh paint of the new position shows, in a style
// with a flat surface and in one whose surface is a gradient over the window
// (moved bits would carry the gradient along and leave seams).
TEST_F(MainWindowTest, ScrollingLeavesTheDashboardAsAFreshPaintWouldDrawIt) {
    for (const char16_t* style : {u"Windows10", u"Glossy"}) {
        SCOPED_TRACE(testing::Message() << Utf16ToUtf8(style));
        // Written anew in each round, so the second form starts with the second style. The form of
        // the first round is gone by then, as it belongs to the loop's body.
        WriteConfig(ServersInStyle(style, 40));
        TMainForm form;
        form.FormCreate();
        form.Show();
        ::SetCursorPos(0, 0);
        DashboardView& view = form.Dashboard();
        ASSERT_TRUE(view.ScrollBarShown());
        // Makes sure that the two rounds cover the two cases: Glossy must have a gradient surface
        // and Windows10 a flat one. If a style changed in this respect, the test would quietly
        // lose one of them.
        ASSERT_TRUE(StyleManager::Instance().Active().gradients == (std::u16string_view(style) == u"Glossy"));
        // Each message turns the wheel by a third of a notch, 40 down, so five make 200. The small
        // steps make the view scroll several times, with a paint after each, and faults of one
        // step would pile up in the picture.
        for (int notch = 0; notch < 5; ++notch) {
            ::SendMessageW(view.Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA / 3)), 0);
            PumpMessages();
        }
        ASSERT_GT(view.ScrollOffset(), 0);
        const std::vector<std::uint32_t> shown = SettledShownPixels(view.Hwnd());

        RECT client;
        ::GetClientRect(view.Hwnd(), &client);
        const std::vector<std::uint32_t> fresh = FreshlyPainted(view);
        // From the top of the scrolling part down (the heading holds the
        // search box, a window of its own that a paint into a bitmap leaves out).
        const auto below = static_cast<std::ptrdiff_t>(view.ScrollBar().track.top) * client.right;
        // The comparison goes pixel by pixel from the same offset in both pictures, so they must
        // first be of one size.
        ASSERT_EQ(shown.size(), fresh.size());
        EXPECT_EQ(Differences(std::vector<std::uint32_t>(shown.begin() + below, shown.end()),
                              std::vector<std::uint32_t>(fresh.begin() + below, fresh.end()), client.right),
                  "");
    }
}

TEST_F(MainWindowTest, TheCardMenuOpensEditsDuplicatesAndRemoves) {
    {
        SettingsManager store;
        store.Settings() = SampleSession(u"orig");
        store.SaveSession(u"Orig", u"");
    }
    TMainForm form;
    form.Show();
    DashboardView& view = form.Dashboard();
    std::vector<std::vector<std::u16string>> shownMenus;
    std::vector<std::u16string> choice;
    // Stands in for the user at the menu: it notes the captions offered and returns the choice.
    // The choice is captured by reference, so the test can set it anew before each menu without
    // replacing this function.
    SetPopupMenuChooserForTesting([&](const std::vector<MenuItem>& items) {
        std::vector<std::u16string> captions;
        for (const MenuItem& item : items) captions.push_back(item.caption);
        shownMenus.push_back(captions);
        return choice;
    });
    // Item 1 is the first card, since the tile is item 0. A menu called from the keyboard belongs
    // to the card with the focus, so this decides which session is duplicated.
    view.SetFocusedItem(1);
    std::u16string copyName;
    SessionSettings shownCopy;
    DialogScript script({[&](Form& dialog) {
        auto& editor = dynamic_cast<TAddCard&>(dialog);
        copyName = editor.CustomName->Text();
        // Read while the editor is open, and turned into settings by the same function for all
        // fields. The editor does not outlive the step.
        shownCopy = SettingsFromEditor(editor.ReadControls());
        EXPECT_TRUE(editor.CustomName->Enabled());  // a new session: the name may change
        editor.Save->Click();
    }});
    choice = {u"Duplicate"};
    ::SendMessageW(view.Hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.Hwnd()), MAKELPARAM(-1, -1));  // the keyboard's
    ASSERT_EQ(shownMenus.size(), 1u);
    EXPECT_EQ(shownMenus[0], (std::vector<std::u16string>{u"Open", u"Edit", u"Duplicate", u"Remove",
                                                               u"Create desktop shortcut", u"Export\u2026"}));
    EXPECT_EQ(copyName, u"Orig (2)");
    EXPECT_EQ(shownCopy.host, SampleSession(u"orig").host);
    EXPECT_EQ(shownCopy.password, SampleSession(u"orig").password);  // fetched for the copy
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"Orig", u"Orig (2)"}));
    // The focus follows the new card. The next menu relies on it: "Remove" then acts on the copy
    // and leaves the original alone.
    EXPECT_EQ(view.FocusedItem(), 2);  // the new card

    choice = {u"Remove"};
    Key(view.Hwnd(), VK_APPS);
    PumpMessages();
    EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Orig"});
    EXPECT_EQ(SettingsManager().ReadSections(), (std::vector<std::u16string>{u"ZeltoViewer", u"Orig"}));

    // An empty choice means that the menu was closed without picking anything. The menu is still
    // counted as shown, which makes three.
    choice = {};  // dismissed
    Key(view.Hwnd(), VK_APPS);
    EXPECT_EQ(shownMenus.size(), 3u);
    EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Orig"});
    // The function refers to locals of this test, so it must not stay installed after they are
    // gone.
    SetPopupMenuChooserForTesting(nullptr);
}

TEST_F(MainWindowTest, UndoPutsARemovedSessionBackByteForByteAtItsPlace) {
    // The first round works on a plain file, the second on an encrypted one. The file is deleted
    // at the end of each round, so both begin with nothing stored.
    for (const std::u16string password : {u"", u"master"}) {
        SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
        for (const char16_t* name : {u"One", u"Two", u"Three"}) {
            SettingsManager store;
            store.Settings() = SampleSession(name);
            store.SaveSession(name, password);
        }
        // The style comes last, so the file has sections on both sides of the one removed and one
        // that is no session. Putting "Two" back at the end of the file would show in the bytes.
        SettingsManager().WriteTheme(u"Glossy");
        const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
        // Only the encrypted round opens a prompt. The optional keeps that script alive for the
        // rest of the round when there is one, and installs nothing for the plain file.
        std::optional<DialogScript> prompt;
        if (!password.empty()) prompt.emplace(std::vector<DialogScript::Step>{TypePassword(password)});
        TMainForm form;
        form.Show();
        Click(form, PointOn(form, 1, CardPart::Remove));  // "Two"
        PumpMessages();
        EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"One", u"Three"}));
        ASSERT_TRUE(form.Dashboard().UndoOffered());
        EXPECT_EQ(form.Dashboard().UndoText(), u"Session Two removed.");
        // Shows that the removal was really written. Without this, an undo that did nothing to an
        // unchanged file would pass the comparison of bytes below.
        EXPECT_NE(ReadBytes(folder.ConfigPath()), before);

        ::SetFocus(form.Dashboard().Hwnd());
        form.Dashboard().Undo();
        EXPECT_FALSE(form.Dashboard().UndoOffered());
        // Equal settings would not be enough here: the section has to come back with the same
        // text, line ends and place as before.
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
        EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"One", u"Two", u"Three"}));
        TfrmCard* two = CardList::Instance().Find(u"Two");
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(two->CardSettings.host, SampleSession(u"Two").host);
        ::DeleteFileW(folder.ConfigPath().c_str());
    }
}

TEST_F(MainWindowTest, UndoWhileSearchingShowsTheSessionWhenItMatchesTheSearch) {
    WriteConfig(u"[Office PC]\r\nhost=office.lan\r\n[Lab]\r\nhost=10.0.0.7\r\n[Warehouse]\r\nhost=wh.lan\r\n");
    TMainForm form;
    form.Show();
    DashboardView& view = form.Dashboard();
    view.SetSearchText(u"lan");
    ASSERT_EQ(CardNames(form), (std::vector<std::u16string>{u"Office PC", u"Warehouse"}));
    // Position 1 is counted among the cards the search shows. In the file and without the search,
    // "Warehouse" is at position 2, so the removal and its undo have to go by the name and not by
    // this number.
    Click(form, PointOn(form, 1, CardPart::Remove));  // "Warehouse"
    PumpMessages();
    EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Office PC"});
    view.Undo();
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"Office PC", u"Warehouse"}));  // at once

    // A session the search does not match comes back hidden, and shows as
    // soon as the search matches it, at its old place.
    Click(form, PointOn(form, 0, CardPart::Remove));  // "Office PC"
    PumpMessages();
    view.SetSearchText(u"10.0");
    view.Undo();
    EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Lab"});
    // The session is back in the list though the flow does not show it. If the undo made no card
    // because of the search, clearing the search later would not bring the session up.
    EXPECT_TRUE(CardList::Instance().Contains(u"Office PC"));
    view.SetSearchText(u"office");
    EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Office PC"});
    view.SetSearchText(u"");
    // The session returns to the front, where it was, and not behind the cards that were there all
    // along. The file is then checked for the same order.
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"Office PC", u"Lab", u"Warehouse"}));
    EXPECT_EQ(SettingsManager().ReadSections(), (std::vector<std::u16string>{u"Office PC", u"Lab", u"Warehouse"}));
    EXPECT_TRUE(ui.shownErrors.empty());
}

TEST_F(MainWindowTest, AScreenReaderFindsEveryCardByItsName) {
    WriteConfig(u"[Office PC]\r\nhost=office.lan\r\n[Lab]\r\nhost=10.0.0.7\r\nviewOnly=1\r\n");
    TMainForm form;
    form.Show();
    DashboardView& view = form.Dashboard();
    // The object WM_GETOBJECT hands out. (Wine 8 cannot marshal it into an
    // LRESULT, so the test asks the surface for it directly.)
    IAccessible* list = AccessibleInterface(view.Accessible());
    long count = 0;
    EXPECT_EQ(list->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 3);  // the tile and two cards
    // Child numbers start at 1, as 0 stands for the list itself. So the tile is 1 and the first
    // card 2, always one more than the item number the view uses for its focus. A missing name is
    // read as an empty text.
    const auto nameOf = [&](long child) {
        VARIANT id;
        id.vt = VT_I4;
        id.lVal = child;
        BSTR name = nullptr;
        list->get_accName(id, &name);
        std::u16string text = name ? ToU16(name) : u"";
        ::SysFreeString(name);
        return text;
    };
    EXPECT_EQ(nameOf(1), u"Create new session");
    EXPECT_EQ(nameOf(2), u"Office PC");
    EXPECT_EQ(nameOf(3), u"Lab");
    VARIANT lab;
    lab.vt = VT_I4;
    lab.lVal = 3;
    BSTR description = nullptr;
    EXPECT_EQ(list->get_accDescription(lab, &description), S_OK);
    // The description puts into words what sighted users take from the card's pictures: the
    // address, the status and the view-only setting. "Offline" is what a card says before the
    // first probe.
    EXPECT_EQ(ToU16(description), u"10.0.0.7, offline, view only");
    ::SysFreeString(description);
    long left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(list->accLocation(&left, &top, &width, &height, lab), S_OK);
    EXPECT_EQ(width, form.Scale(292));

    ::SetFocus(view.Hwnd());
    EXPECT_EQ(list->accSelect(SELFLAG_TAKEFOCUS, lab), S_OK);  // the reader moves the keyboard
    // Child 3 is item 2. The two checks look at the same focus from both sides, the view's count
    // from 0 and the list's from 1.
    EXPECT_EQ(view.FocusedItem(), 2);
    VARIANT focus;
    EXPECT_EQ(list->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.lVal, 3);
    list->Release();
}

// --- Two copies of the program on one file ----------------------------------
// The other copy is a store of the test process (the code another copy runs)
// or store_writer in a process of its own; this copy learns of its saves
// only through the configuration folder's change notification.

namespace {

// Runs the messages until `done` holds, for at most `limitMs`; whether it
// came to hold.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 15000) {
    const ULONGLONG end = ::GetTickCount64() + limitMs;
    while (!done()) {
        if (::GetTickCount64() >= end) return false;
        PumpMessagesFor(50);
    }
    return true;
}

// The sample with its name filled in, so that it can be compared as a whole with a session loaded
// from the section "Office".
SessionSettings Office() {
    SessionSettings s = SampleSession(u"office");
    s.name = u"Office";
    return s;
}

// What the other copy saves: the stored session with a change.
void SaveElsewhere(const std::function<void(SessionSettings&)>& change) {
    SettingsManager store;
    ASSERT_TRUE(store.LoadSession(u"Office", u""));
    change(store.Settings());
    store.SaveSession(u"Office", u"");
}

struct QuestionLog {
    QuestionLog(std::vector<bool> answers) : answers_(std::move(answers)) {
        SetQuestionAnswerForTesting([this](const std::u16string& text) {
            asked.push_back(text);
            // The question is noted first, so the answer for the first one is at index 0. When the
            // answers run out the reply is No: with one answer given, a second question gets No
            // and shows up in the list the test compares.
            return asked.size() <= answers_.size() && answers_[asked.size() - 1];
        });
    }
    ~QuestionLog() { SetQuestionAnswerForTesting(nullptr); }
    std::vector<std::u16string> asked;

private:
    std::vector<bool> answers_;
};

}  // namespace

TEST_F(MainWindowTest, AnEditKeepsWhatAnotherCopySavedWhileTheEditorWasOpen) {
    // Each case describes one edit made on both sides: what the other copy saves, what the user
    // types here, how any question is answered, and what the file must hold in the end.
    struct Case {
        const char* what;
        std::function<void(SessionSettings&)> elsewhere;
        std::function<void(TAddCard&)> mine;
        std::vector<bool> answers;             // to the question, if one is asked
        std::vector<std::u16string> asked;     // the questions expected
        std::function<void(SessionSettings&)> inFile;
    };
    const auto newPassword = [](SessionSettings& s) { s.password = u"set-elsewhere"; };
    // A field changed on one side alone is taken from that side without asking. A question is
    // asked only about a field changed on both. In the second case the host is in dispute, while
    // the other copy's user and this one's view-only setting are both kept, even though the answer
    // is No.
    const Case cases[] = {
        {"the other copy changed the password, this one the host", newPassword,
         [](TAddCard& e) { e.HostPort->SetText(u"moved.lan:2"); }, {}, {},
         [&](SessionSettings& s) { newPassword(s); s.host = u"moved.lan:2"; }},
        {"both changed the host; the user takes the other's",
         [](SessionSettings& s) { s.host = u"elsewhere.lan"; s.user = u"eve"; },
         [](TAddCard& e) { e.HostPort->SetText(u"moved.lan:2"); e.ViewOnly->SetChecked(false); }, {false},
         {u"Changed in another window of the program: Host.\n\nKeep your values? No takes the ones saved there."},
         [](SessionSettings& s) { s.host = u"elsewhere.lan"; s.user = u"eve"; s.viewOnly = false; }},
        {"both changed the password; the user keeps theirs, and no password is shown", newPassword,
         [](TAddCard& e) { e.Password->SetText(u"typed-here"); }, {true},
         {u"Changed in another window of the program: Password.\n\nKeep your values? No takes the ones saved there."},
         [](SessionSettings& s) { s.password = u"typed-here"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            SettingsManager store;
            store.Settings() = Office();
            store.SaveSession(u"Office", u"");
        }
        TMainForm form;
        form.Show();
        QuestionLog questions(c.answers);
        // The order inside the step is the point: the other copy saves after the editor has read
        // the session and before this one presses Save. The editor therefore has to compare with
        // the values it started from.
        DialogScript script({EditSession([&](TAddCard& editor) {
            SaveElsewhere(c.elsewhere);
            PumpMessagesFor(800);  // the change is noticed; the card waits for the editor
            EXPECT_EQ(CardList::Instance().Find(u"Office")->CardSettings.host, Office().host);
            c.mine(editor);
        })});
        Click(form, PointOn(form, 0, CardPart::Settings));
        EXPECT_EQ(script.Played(), 1u);
        EXPECT_EQ(questions.asked, c.asked);
        // The expected session starts from the stored sample and takes the case's changes, so
        // fields no side touched are compared too.
        SessionSettings expected = Office();
        c.inFile(expected);
        SettingsManager store;
        ASSERT_TRUE(store.LoadSession(u"Office", u""));
        EXPECT_EQ(store.Settings(), expected);
        // The card may still have to catch up through the folder's notification, so the test waits
        // for it instead of reading it at once.
        ASSERT_TRUE(PumpUntil([&] { return CardList::Instance().Find(u"Office")->CardSettings.host == expected.host; }));
        EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Office"});
        EXPECT_TRUE(ui.shownErrors.empty());
    }
}

TEST_F(MainWindowTest, AnEditOfASessionAnotherCopyRemovedIsSavedOnlyAsANewSessionWhenTheUserSaysSo) {
    {
        SettingsManager store;
        store.Settings() = Office();
        store.SaveSession(u"Office", u"");
    }
    TMainForm form;
    form.Show();
    // The first answer belongs to the Save pressed inside the step, the second to the one
    // EditSession presses after it.
    QuestionLog questions({false, true});
    std::vector<std::uint8_t> afterRemoval;
    DialogScript script({EditSession([&](TAddCard& editor) {
        ASSERT_TRUE(SettingsManager().RemoveSession(u"Office", u""));
        // Taken after the removal, so the check after the No compares with a file that no longer
        // has the session.
        afterRemoval = ReadBytes(folder.ConfigPath());
        PumpMessagesFor(800);
        editor.HostPort->SetText(u"moved.lan:2");
        editor.Save->Click();  // "No": back in the editor, nothing written
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), afterRemoval);
        // then Save again, below, and "Yes"
    })});
    Click(form, PointOn(form, 0, CardPart::Settings));
    EXPECT_EQ(script.Played(), 1u);
    const std::u16string removed =
        u"The session \"Office\" was removed in another window of the program. Save it as a new session?";
    EXPECT_EQ(questions.asked, (std::vector<std::u16string>{removed, removed}));
    // Saved as new with the whole session the editor held, not a blank one.
    SessionSettings expected = Office();
    expected.host = u"moved.lan:2";
    SettingsManager store;
    ASSERT_TRUE(store.LoadSession(u"Office", u""));
    EXPECT_EQ(store.Settings(), expected);
    PumpMessagesFor(800);
    EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"Office"});
}

TEST_F(MainWindowTest, ACardWhoseSessionAnotherCopyRemovedOpensNoEditorAndGoes) {
    {
        SettingsManager store;
        store.Settings() = Office();
        store.SaveSession(u"Office", u"");
        store.Settings() = SampleSession(u"kept");
        store.SaveSession(u"Kept", u"");
    }
    TMainForm form;
    form.Show();
    // Written by another process: a save of this one's own store would count
    // as this copy's write, which its cards follow already.
    WriteConfig(u"[Kept]\r\nhost=kept\r\n");
    const std::vector<std::uint8_t> file = ReadBytes(folder.ConfigPath());
    // A script without steps fails on whatever dialog appears, so it serves here as a check that
    // none does.
    DialogScript script({});
    // No messages have been run since the file changed, so the card is still there to be clicked.
    // The click itself has to look into the file and find the session gone.
    Click(form, PointOn(form, 0, CardPart::Settings));  // before the change is noticed
    EXPECT_EQ(script.Played(), 0u);
    EXPECT_EQ(ui.shownErrors, std::vector<std::u16string>{u"The session \"Office\" was removed in another window of the program."});
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), file);
    EXPECT_TRUE(PumpUntil([&] { return CardNames(form) == std::vector<std::u16string>{u"Kept"}; }));
}

TEST_F(MainWindowTest, CardsFollowWhatAnotherCopyAddsChangesAndRemoves) {
    {
        SettingsManager store;
        store.Settings() = Office();
        store.SaveSession(u"Office", u"");
        store.Settings() = SampleSession(u"gone");
        store.SaveSession(u"Gone", u"");
    }
    TMainForm form;
    form.Show();
    // The address of the card is kept to show later that changes from outside update this object
    // and do not replace it.
    TfrmCard* office = CardList::Instance().Find(u"Office");

    // Another process saves twelve sessions, one save after the other.
    const std::wstring writer = ExecutableFolder() + L"\\store_writer.exe";
    // The process number makes the name the test's own, so two runs at the same time do not start
    // each other's writers.
    const std::wstring eventName = L"ZeltoTwelve-" + std::to_wstring(::GetCurrentProcessId());
    // The event exists before the process does, so the writer can find it by name. It resets by
    // hand and starts unset: once set it stays set, and a writer that begins to wait late is not
    // left hanging.
    UniqueHandle start(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
    // CreateProcessW may write into the command line it is given, so it is built in a string of
    // its own and passed as changeable data. The quotes keep paths with blanks together.
    std::wstring commandLine = L"\"" + writer + L"\" \"" + folder.Folder() + L"\" " + eventName + L" Imported 12";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(writer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process));
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    ::SetEvent(start.Get());
    // Waiting for the end of the process and not just for cards puts all twelve saves in the file
    // before the count begins: 2 sessions of this test and 12 imported make the 14 below.
    ASSERT_EQ(::WaitForSingleObject(processHandle.Get(), 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(PumpUntil([&] { return form.Dashboard().FlowCount() == 14u; }));
    std::vector<std::u16string> expected = {u"Office", u"Gone"};
    for (int i = 0; i < 12; ++i) expected.push_back(u"Imported" + ToU16(std::to_wstring(i)));
    EXPECT_EQ(CardNames(form), expected);

    // It changes one session's host and removes another (two saves: the
    // last is not over the file the cards show, so it is not taken for one
    // of this copy's own).
    SaveElsewhere([](SessionSettings& s) { s.host = u"elsewhere.lan:7"; });
    ASSERT_TRUE(SettingsManager().RemoveSession(u"Gone", u""));
    EXPECT_TRUE(PumpUntil([&] { return form.Dashboard().FlowCount() == 13u; }));
    // Index 1 is "Gone"; the others keep their order.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(CardNames(form), expected);
    EXPECT_EQ(CardList::Instance().Find(u"Office"), office);  // the same card, brought up to date
    EXPECT_EQ(office->CardSettings.host, u"elsewhere.lan:7");
    EXPECT_EQ(CardList::Instance().Entries().Find(u"Office")->hostText, u"elsewhere.lan:7");  // probed there now

    // This copy's own save does not bring the cards back from the file.
    DialogScript script({EditSession([](TAddCard& editor) { editor.User->SetText(u"own"); })});
    Click(form, PointOn(form, 0, CardPart::Settings));
    // Long enough for the notice of this copy's own save to arrive. Nothing is expected to change,
    // so there is no condition to wait for, and the time has to be given.
    PumpMessagesFor(800);
    EXPECT_EQ(CardList::Instance().Find(u"Office"), office);
    EXPECT_EQ(CardNames(form), expected);
    EXPECT_TRUE(ui.shownErrors.empty());
}

TEST_F(MainWindowTest, AnEncryptedFileIsFollowedWithThePasswordThisCopyHoldsAndNotOnceItNoLongerOpens) {
    // The files another copy writes, made ahead: a session added under the
    // same password, then the whole file re-keyed.
    const auto save = [](std::u16string_view name) {
        SettingsManager store;
        store.Settings() = SampleSession(name);
        store.SaveSession(name, u"pw");
    };
    save(u"First");
    const std::vector<std::uint8_t> atStart = ReadBytes(folder.ConfigPath());
    save(u"Second");
    const std::vector<std::uint8_t> withSecond = ReadBytes(folder.ConfigPath());
    ASSERT_TRUE(SettingsManager().ChangePassword(u"other", u"pw"));
    const std::vector<std::uint8_t> rekeyed = ReadBytes(folder.ConfigPath());
    // The later states are kept as bytes and the file is put back to the first one, so the form
    // starts knowing "First" alone. Putting whole files in place by hand keeps these writes from
    // counting as this copy's own.
    WriteBytes(folder.ConfigPath(), atStart);

    // One answer for the whole test: when the file changes, the form has to use the password it
    // already holds. A second prompt would find no step and fail.
    DialogScript script({TypePassword(u"pw")});
    TMainForm form;
    form.Show();
    EXPECT_EQ(CardNames(form), std::vector<std::u16string>{u"First"});
    WriteBytes(folder.ConfigPath(), withSecond);
    ASSERT_TRUE(PumpUntil([&] { return CardNames(form).size() == 2u; }));
    EXPECT_EQ(CardList::Instance().Find(u"Second")->CardSettings.host, SampleSession(u"Second").host);  // decrypted

    WriteBytes(folder.ConfigPath(), rekeyed);
    // The form's password no longer fits the file, so it cannot tell what the sessions now are. It
    // says so in the notice and leaves the cards it has.
    ASSERT_TRUE(PumpUntil([&] { return form.Dashboard().Notice() == kChangedByAnotherCopyMessage; }));
    EXPECT_EQ(CardNames(form), (std::vector<std::u16string>{u"First", u"Second"}));  // the cards stay
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), rekeyed);                              // nothing written
}
