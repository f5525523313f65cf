// The master-password dialog and the session editor: what the user sees in
// each, what the buttons return, and what Save leaves in the file.

#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScreenCapture.h"
#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "common/UniqueHandle.h"
#include "common/Utf.h"
#include "common/WinString.h"
#include "dashboard/SessionEditorFields.h"
#include "dashboard/uAddCard.h"
#include "storage/DlgPasswordBox.h"
#include "storage/Settingsmanager.h"
#include "ui/GdiPlus.h"
#include "ui/StyleManager.h"

namespace {

// Cuts titles at 511 characters. The zeroed buffer makes a failed read come back as an empty text.
std::u16string WindowText(HWND window) {
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return ToU16(text);
}

std::u16string CueBanner(HWND edit) {
    wchar_t text[256] = {};
    if (!::SendMessageW(edit, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(text), 256)) return u"<none>";
    return ToU16(text);
}

// The cue of an editable combo box, read from its edit field, where it shows.
std::u16string ComboCueBanner(HWND combo) {
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless cbSize is set first. hwndItem is null for a combo box without
    // an edit field.
    info.cbSize = sizeof info;
    if (!::GetComboBoxInfo(combo, &info) || !info.hwndItem) return u"<no edit field>";
    return CueBanner(info.hwndItem);
}

// CB_GETCOUNT gives -1 on failure, so the loop then does nothing and the list is empty.
// CB_GETLBTEXT takes no buffer size: each item must fit in 127 characters and its terminator.
std::vector<std::u16string> ComboItems(HWND combo) {
    std::vector<std::u16string> items;
    const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(ToU16(text));
    }
    return items;
}

// A window that uses the system font answers WM_GETFONT with null; GetObjectW then fills nothing
// and the zeroed structure comes back.
LOGFONTW FontOf(HWND window) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

// Client coordinates start at 0, so right and bottom are the width and height of the window's
// inside.
RECT ClientRect(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    return client;
}

// Types text as the keyboard would: one WM_CHAR per character.
void Type(const Control& edit, std::u16string_view text) {
    // Sent straight to the edit, so it needs neither focus nor a message loop, and the change
    // notifications have run by the time the loop ends. Characters go in at the caret and add to
    // the text already there; a test that wants a fresh text clears it first.
    for (char16_t c : text) ::SendMessageW(edit.Hwnd(), WM_CHAR, c, 1);
}

// --- The master-password dialog -------------------------------------------

struct ModeCase {
    PasswordDialogMode mode;
    bool oldShown;
    bool newShown;
    bool againShown;
    std::u16string okCaption;
    std::optional<std::u16string> info;  // nothing: hidden
    bool okEnabledAtFirst;
};

// Start-up, pmEnter, is the odd one: one edit, nothing to repeat, no info text, and OK is enabled
// at once. The other two ask for the new password twice and start with OK disabled because both
// edits are empty.
const ModeCase kModes[] = {
    {pmChange, true, true, true, u"Change password", u"Enter the old and new password to change.", false},
    {pmSet, false, true, true, u"Set password",
     u"After setting a password the ini file is encrypted, the file can't be unencrypted without the proper password.",
     false},
    {pmEnter, false, true, false, u"Enter password", std::nullopt, true},
};

}  // namespace

TEST(PasswordDialog, EachModeShowsItsEditsCaptionsAndInfo) {
    UiTestScope ui;
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TPasswordDialog dialog(nullptr, c.mode);
        // The pixel sizes in these tests hold at 96 DPI, so another scale stops the test here
        // before it gives misleading mismatches.
        ASSERT_EQ(dialog.Dpi(), 96u);
        EXPECT_EQ(dialog.Mode(), c.mode);
        EXPECT_EQ(WindowText(dialog.Hwnd()), u"ZeltoVNC Manager");
        EXPECT_EQ(dialog.EditOldPass->Visible(), c.oldShown);
        EXPECT_EQ(dialog.EditNewPass->Visible(), c.newShown);
        EXPECT_EQ(dialog.EditNewPass2->Visible(), c.againShown);
        EXPECT_EQ(dialog.ButtonOK->Text(), c.okCaption);
        EXPECT_EQ(dialog.Button2->Text(), u"Cancel");
        EXPECT_EQ(dialog.InfoText->Visible(), c.info.has_value());
        if (c.info) {
            EXPECT_EQ(dialog.InfoText->Text(), *c.info);
        }
        EXPECT_EQ(dialog.ButtonOK->Enabled(), c.okEnabledAtFirst);
        EXPECT_TRUE(dialog.NewPassword().empty());
        EXPECT_TRUE(dialog.OldPassword().empty());

        // Every edit masks what is typed and says what it wants while empty.
        const std::pair<Control*, std::u16string> edits[] = {{dialog.EditOldPass, u"Old password"},
                                                             {dialog.EditNewPass, u"New password"},
                                                             {dialog.EditNewPass2, u"New password again"}};
        for (const auto& [edit, cue] : edits) {
            // All three edits are checked for mask and cue, also those hidden in this mode; the
            // size and position count just for the visible ones.
            EXPECT_EQ(::SendMessageW(edit->Hwnd(), EM_GETPASSWORDCHAR, 0, 0), L'*');
            EXPECT_EQ(CueBanner(edit->Hwnd()), cue);
            if (edit->Visible()) {
                EXPECT_EQ(edit->Bounds().Width(), 469);
                EXPECT_EQ(edit->Bounds().left, 24);
            }
        }
        // The close box is the only border icon: no minimise or maximise box.
        const LONG_PTR style = ::GetWindowLongPtrW(dialog.Hwnd(), GWL_STYLE);
        EXPECT_TRUE(style & WS_SYSMENU);
        // Without WS_THICKFRAME the user cannot drag the form to another size, so the size worked
        // out from the controls stays.
        EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    }
}

TEST(PasswordDialog, TheFormFitsTheVisibleControls) {
    UiTestScope ui;
    // Indexed by the mode's own value, so the three modes must be numbered 0 to 2. The heights are
    // gathered in the loop and compared after it.
    int infoHeight[3] = {};
    int clientHeight[3] = {};
    for (const ModeCase& c : kModes) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TPasswordDialog dialog(nullptr, c.mode);
        const RECT client = ClientRect(dialog.Hwnd());
        // Margins and edit give 517 pixels, so the OK button expected below runs from 365 to 493
        // and Cancel ends at 317.
        EXPECT_EQ(client.right, 24 + 469 + 24);
        clientHeight[c.mode] = client.bottom;
        // The buttons' panel closes the form; the first visible edit is 16
        // pixels below its top.
        EXPECT_EQ(dialog.Panel1->Bounds().bottom, client.bottom);
        EXPECT_EQ(dialog.Panel1->Bounds().Height(), 16 + 35 + 8);
        // pmEnter and pmSet show no old-password edit, so there the new-password edit takes the
        // top place.
        EXPECT_EQ((c.oldShown ? dialog.EditOldPass : dialog.EditNewPass)->Bounds().top, 16);
        // The buttons: 128 x 35, OK at the right edge, Cancel left of it.
        EXPECT_EQ(dialog.ButtonOK->Bounds(), (Rect{client.right - 24 - 128, 16, client.right - 24, 16 + 35}));
        EXPECT_EQ(dialog.Button2->Bounds().right, dialog.ButtonOK->Bounds().left - 48);
        EXPECT_EQ(dialog.Button2->Bounds().Width(), 128);
        if (c.info) {
            infoHeight[c.mode] = dialog.InfoText->Bounds().Height();
            EXPECT_EQ(dialog.InfoText->Bounds().bottom + 8, dialog.Panel1->Bounds().top);
        }
        // Centred on the screen's work area.
        RECT frame;
        ::GetWindowRect(dialog.Hwnd(), &frame);
        RECT work;
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Centring an odd remainder leaves one side a pixel wider, hence the tolerance of 1.
        EXPECT_NEAR(frame.left - work.left, work.right - frame.right, 1);
        EXPECT_NEAR(frame.top - work.top, work.bottom - frame.bottom, 1);
    }
    // One edit and the buttons at start-up.
    EXPECT_EQ(clientHeight[pmEnter], 16 + 25 + 4 + 16 + 35 + 8);
    // The long text of pmSet takes more lines than pmChange's, and each form
    // grows by what it shows.
    EXPECT_GT(infoHeight[pmSet], infoHeight[pmChange]);
    EXPECT_GE(infoHeight[pmChange], 14);
    // pmEnter comes to 104 pixels. Each further edit adds 45, and an info text of height h adds 16
    // + h + 8, so pmSet is 173 + h and pmChange, with two more edits, 218 + h, each with its own
    // h.
    EXPECT_EQ(clientHeight[pmSet], clientHeight[pmEnter] + 45 + 16 + infoHeight[pmSet] + 8);
    EXPECT_EQ(clientHeight[pmChange], clientHeight[pmEnter] + 2 * 45 + 16 + infoHeight[pmChange] + 8);
}

TEST(PasswordDialog, OkIsEnabledExactlyWhileTheNewPasswordsMatch) {
    UiTestScope ui;
    struct Case {
        std::u16string oldText, newText, againText;
        bool enabled;
    };
    // Just the two new passwords decide: they must be equal, character by character, and not
    // empty. "secret" against "secreT" or "secret " fails, while a single "x" twice passes.
    const Case cases[] = {
        {u"", u"", u"", false},
        {u"old", u"", u"", false},
        {u"", u"a", u"", false},
        {u"", u"", u"a", false},
        {u"", u"secret", u"secreT", false},  // letter case counts
        {u"", u"secret", u"secret ", false},
        {u"", u"x", u"x", true},             // no minimum length
        {u"anything", u"s\u00E9cr\u00EBt \u4E2D", u"s\u00E9cr\u00EBt \u4E2D", true},
        {u"", u"same", u"same", true},  // the old password plays no part
    };
    for (PasswordDialogMode mode : {pmChange, pmSet}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " case " << (&c - cases));
            // A new dialog for each case, because Type adds to what an edit holds.
            TPasswordDialog dialog(nullptr, mode);
            // In pmSet this edit is hidden, so there the text also shows that a hidden old
            // password has no effect on OK.
            dialog.EditOldPass->SetText(c.oldText);
            Type(*dialog.EditNewPass, c.newText);
            Type(*dialog.EditNewPass2, c.againText);
            EXPECT_EQ(dialog.ButtonOK->Enabled(), c.enabled);
            // The dialog and the free function are held to the same expected value, so the button
            // cannot follow a rule of its own.
            EXPECT_EQ(PasswordDialogAccepts(mode, c.newText, c.againText), c.enabled);
        }
    }
    // Editing one side again disables OK again.
    TPasswordDialog dialog(nullptr, pmSet);
    Type(*dialog.EditNewPass, u"ab");
    Type(*dialog.EditNewPass2, u"ab");
    EXPECT_TRUE(dialog.ButtonOK->Enabled());
    // Typed at the caret behind "ab", which makes "abc" against "ab".
    Type(*dialog.EditNewPass2, u"c");
    EXPECT_FALSE(dialog.ButtonOK->Enabled());
}

TEST(PasswordDialog, AtStartUpOkIsEnabledWhateverIsTyped) {
    UiTestScope ui;
    // An empty text and two blanks count as much as "pw": at start-up the dialog does not judge
    // the password and hands it back unchanged, blanks included.
    for (std::u16string typed : {u"", u"pw", u"  "}) {
        TPasswordDialog dialog(nullptr, pmEnter);
        Type(*dialog.EditNewPass, typed);
        EXPECT_TRUE(dialog.ButtonOK->Enabled());
        EXPECT_TRUE(PasswordDialogAccepts(pmEnter, typed, u"other"));
        // Queued before ShowModal, which then blocks and runs its own message loop; the click is
        // carried out inside that loop and ends it. Queued after, it would not be reached.
        // Capturing by reference works because dialog outlives the call.
        PostToUiThread([&] { dialog.ButtonOK->Click(); });
        EXPECT_EQ(dialog.ShowModal(), Form::ModalResult::Ok);
        EXPECT_EQ(dialog.NewPassword(), typed);
        EXPECT_EQ(dialog.OldPassword(), u"");
    }
}

TEST(PasswordDialog, OkTakesTheTextsAndClosesWithOk) {
    UiTestScope ui;
    {
        TPasswordDialog dialog(nullptr, pmChange);
        // The three edits are filled inside the modal loop, so the texts are taken at the click on
        // OK and can be read after ShowModal has returned.
        PostToUiThread([&] {
            Type(*dialog.EditOldPass, u"Old pw");
            Type(*dialog.EditNewPass, u"New pw");
            Type(*dialog.EditNewPass2, u"New pw");
            dialog.ButtonOK->Click();
        });
        EXPECT_EQ(dialog.ShowModal(), Form::ModalResult::Ok);
        EXPECT_EQ(dialog.NewPassword(), u"New pw");
        EXPECT_EQ(dialog.OldPassword(), u"Old pw");
        EXPECT_FALSE(::IsWindowVisible(dialog.Hwnd()));
    }
    {
        // The hidden old-password edit gives nothing, whatever it holds.
        TPasswordDialog dialog(nullptr, pmSet);
        PostToUiThread([&] {
            dialog.EditOldPass->SetText(u"left over");
            Type(*dialog.EditNewPass, u"first");
            Type(*dialog.EditNewPass2, u"first");
            // Enter presses OK, the default button.
            ::SetFocus(dialog.EditNewPass2->Hwnd());
            ::PostMessageW(dialog.EditNewPass2->Hwnd(), WM_KEYDOWN, VK_RETURN, 0);
        });
        EXPECT_EQ(dialog.ShowModal(), Form::ModalResult::Ok);
        EXPECT_EQ(dialog.NewPassword(), u"first");
        EXPECT_EQ(dialog.OldPassword(), u"");
    }
}

TEST(PasswordDialog, CancelEscapeAndTheCloseBoxCloseWithCancel) {
    UiTestScope ui;
    enum class Way { CancelButton, Escape, CloseBox, EnterWhileOkIsDisabled };
    for (Way way : {Way::CancelButton, Way::Escape, Way::CloseBox, Way::EnterWhileOkIsDisabled}) {
        SCOPED_TRACE(static_cast<int>(way));
        TPasswordDialog dialog(nullptr, pmSet);
        PostToUiThread([&] {
            Type(*dialog.EditNewPass, u"abc");
            // "abd" against "abc" keeps OK disabled. In the other three ways the passwords match,
            // so OK could have been pressed and the empty results below come from the cancelling
            // alone.
            Type(*dialog.EditNewPass2, way == Way::EnterWhileOkIsDisabled ? u"abd" : u"abc");
            ::SetFocus(dialog.EditNewPass->Hwnd());
            switch (way) {
                case Way::CancelButton: dialog.Button2->Click(); break;
                // Posted, so that the key passes through the modal loop, which turns Escape into
                // Cancel; sent straight to the edit it would bypass that step.
                case Way::Escape: ::PostMessageW(dialog.EditNewPass->Hwnd(), WM_KEYDOWN, VK_ESCAPE, 0); break;
                case Way::CloseBox: ::PostMessageW(dialog.Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0); break;
                case Way::EnterWhileOkIsDisabled:
                    // Enter does nothing; the Cancel click queued behind it ends the run.
                    ::PostMessageW(dialog.EditNewPass->Hwnd(), WM_KEYDOWN, VK_RETURN, 0);
                    ::PostMessageW(dialog.Hwnd(), WM_COMMAND, MAKEWPARAM(dialog.Button2->Id(), BN_CLICKED),
                                   reinterpret_cast<LPARAM>(dialog.Button2->Hwnd()));
                    break;
            }
        });
        EXPECT_EQ(dialog.ShowModal(), Form::ModalResult::Cancel);
        EXPECT_EQ(dialog.NewPassword(), u"");
        EXPECT_EQ(dialog.OldPassword(), u"");
    }
}

// This test program is built with the program's resources (res/app.rc), so
// its forms are what the program's are: top-level windows that carry the
// application icon, large and small, for the title bar, the task bar and
// Alt+Tab.
TEST(PasswordDialog, TheFormCarriesTheApplicationIcon) {
    UiTestScope ui;
    TPasswordDialog dialog(nullptr, pmSet);
    // LoadIconW gives the shared icon of the module: asking twice yields the same handle, which
    // allows the comparison with the class icon, and it must not be destroyed.
    const HICON programIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    ASSERT_NE(programIcon, nullptr);
    EXPECT_EQ(reinterpret_cast<HICON>(::GetClassLongPtrW(dialog.Hwnd(), GCLP_HICON)), programIcon);

    const auto small = reinterpret_cast<HICON>(::GetClassLongPtrW(dialog.Hwnd(), GCLP_HICONSM));
    ASSERT_NE(small, nullptr);
    ICONINFO info{};
    // GetIconInfo makes two new bitmaps that the caller owns, so both are deleted, after the
    // colour bitmap's size has been read.
    ASSERT_TRUE(::GetIconInfo(small, &info));
    BITMAP colour{};
    ::GetObjectW(info.hbmColor, sizeof colour, &colour);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    // Matching the system's small width rules out the large icon having been set twice.
    EXPECT_EQ(colour.bmWidth, ::GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(colour.bmBitsPixel, 32);
}

TEST(PasswordDialog, TypingGoesToTheFirstEditWhenItOpens) {
    UiTestScope ui;
    for (const ModeCase& c : kModes) {
        TPasswordDialog dialog(nullptr, c.mode);
        HWND focused = nullptr;
        // The focus is read inside the modal loop because it is set as the dialog opens; before
        // ShowModal it would tell nothing.
        PostToUiThread([&] {
            focused = ::GetFocus();
            dialog.Button2->Click();
        });
        dialog.ShowModal();
        EXPECT_EQ(focused, (c.oldShown ? dialog.EditOldPass : dialog.EditNewPass)->Hwnd());
    }
}

// --- The session editor ----------------------------------------------------

namespace {

// Each test gets its own ui scope and its own configuration folder, so files from one test do not
// reach the next. GDI+ is shared: it starts before the first test of the suite and ends after the
// last one's dialogs are gone.
class SessionEditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gdiPlus_ = std::make_unique<GdiPlusSession>(); }
    static void TearDownTestSuite() { gdiPlus_.reset(); }

    // What the file holds for a session, read back through a fresh store.
    std::optional<SessionSettings> Stored(std::u16string_view name, std::u16string_view password = u"") {
        // A new store reads the file itself, so what a dialog holds in memory cannot pass for what
        // was saved. Nothing comes back when the session cannot be loaded with this password.
        SettingsManager store;
        if (!store.LoadSession(name, password)) return std::nullopt;
        return store.Settings();
    }
    std::vector<std::u16string> StoredSections() {
        SettingsManager store;
        return store.ReadSections();
    }
    // The user types into every field.
    static void FillIn(TAddCard& editor) {
        // Works on an untouched editor, because Type adds to existing text. The repeater button
        // comes before its two rows, which are hidden until then, and UseEncryption before the
        // plugin box it enables. The encoder is picked by its place in the list: Auto is 0, so 4
        // is Tight.
        Type(*editor.CustomName, u"Office \u4E2D");
        Type(*editor.HostPort, u"host.example:5901");
        editor.rbRepeater->Click();
        Type(*editor.IDNumber, u"ID:42");
        Type(*editor.RepeaterPort, u"rep.example:5500");
        editor.UseEncryption->Click();
        Type(*editor.Encryptions, u"plugin.dsm");
        Type(*editor.User, u"admin");
        Type(*editor.Password, u"s3cret");
        ::SendMessageW(editor.Encoders->Hwnd(), CB_SETCURSEL, 4, 0);  // "Tight"
        editor.ViewOnly->Click();
        editor.rbHideCursor->Click();
        editor.DisableClipboard->Click();
        editor.AlternativeKeybaord->Click();
        // This field starts with "Notification" in a new session; without clearing it, the typed
        // text would be joined to that.
        editor.Notification->SetText(u"");
        Type(*editor.Notification, u"Support is here");
    }
    static SessionSettings FilledIn() {
        // The record that FillIn must lead to; a change to one needs the same change in the other.
        SessionSettings s;
        s.name = u"Office \u4E2D";
        s.host = u"host.example:5901";
        s.repeater = u"rep.example:5500";
        s.idNumber = u"ID:42";
        s.useRepeater = true;
        s.encryptionPlugin = u"plugin.dsm";
        s.useEncryption = true;
        s.user = u"admin";
        s.password = u"s3cret";
        s.encoder = u"Tight";
        s.viewOnly = true;
        // The cursor buttons are stored as a number: 1 for local, 2 for remote, 3 for hidden, and
        // 0 when none is checked.
        s.cursorType = 3;
        s.disableClipboard = true;
        s.alternativeKeybaord = true;
        s.notification = u"Support is here";
        return s;
    }

    UiTestScope ui;
    TempConfigFolder folder;

private:
    static inline std::unique_ptr<GdiPlusSession> gdiPlus_;
};

}  // namespace

TEST_F(SessionEditorTest, ANewSessionStartsDirectWithTheDesignedFields) {
    TAddCard editor(nullptr, u"");
    ASSERT_EQ(editor.Dpi(), 96u);
    EXPECT_EQ(WindowText(editor.Hwnd()), u"New session");
    const RECT client = ClientRect(editor.Hwnd());
    EXPECT_EQ(client.right, 529);
    EXPECT_EQ(client.bottom, 592);
    // Null marks a new session: there is no card's record that Save should update.
    EXPECT_EQ(editor.EditedSettings(), nullptr);
    EXPECT_EQ(editor.MasterPassword(), u"");

    EXPECT_TRUE(editor.rbDirect->Checked());
    EXPECT_FALSE(editor.rbRepeater->Checked());
    EXPECT_TRUE(editor.HostPort->Visible());
    EXPECT_FALSE(editor.IDNumber->Visible());
    EXPECT_FALSE(editor.RepeaterPort->Visible());
    EXPECT_FALSE(editor.UseEncryption->Checked());
    EXPECT_FALSE(editor.Encryptions->Enabled());
    EXPECT_TRUE(editor.CustomName->Enabled());
    EXPECT_FALSE(editor.lblNameProblem->Visible());
    EXPECT_EQ(editor.Notification->Text(), u"Notification");
    EXPECT_TRUE(editor.CheckVncPort->Checked());  // the alive check may ask the VNC port, as before the switch
    // None of the three is preselected, so an untouched choice is saved as cursorType 0.
    for (Control* radio : {editor.rbLocalCursor, editor.rbRemoteCursor, editor.rbHideCursor}) {
        EXPECT_FALSE(radio->Checked());
    }
    for (Control* text : {editor.CustomName, editor.HostPort, editor.IDNumber, editor.RepeaterPort, editor.Encryptions,
                          editor.User, editor.Password, editor.Encoders}) {
        EXPECT_EQ(text->Text(), u"");
    }
    EXPECT_TRUE(::GetWindowLongPtrW(editor.Password->Hwnd(), GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(ComboItems(editor.Encoders->Hwnd()),
              (std::vector<std::u16string>{u"Auto", u"Zelto2", u"Hextile", u"Zlib", u"Tight", u"Zrle", u"Zywrle", u"Xz",
                                           u"Xzyw"}));
    EXPECT_EQ(ComboItems(editor.Encryptions->Hwnd()), std::vector<std::u16string>{u"TLS"});  // our viewer's own
    EXPECT_EQ(editor.GetSessionName(), u"");

    // Captions.
    struct Caption {
        Control* control;
        std::u16string text;
    };
    const Caption captions[] = {
        {editor.Label11, u"New session"},        {editor.rbDirect, u"Direct"},
        {editor.rbRepeater, u"Repeater"},        {editor.UseEncryption, u"Use encryption"},
        {editor.ViewOnly, u"View only"},         {editor.rbLocalCursor, u"Track local"},
        {editor.rbRemoteCursor, u"Draw remote"}, {editor.rbHideCursor, u"Don't show"},
        {editor.DisableClipboard, u"Disable Clipboard"},
        {editor.AlternativeKeybaord, u"Alternative keyboard handling"},
        {editor.StaticText1, u"Notification shown on server"},
        {editor.Save, u"Save"},                  {editor.BackButton, u"Cancel"},
    };
    for (const Caption& c : captions) EXPECT_EQ(c.control->Text(), c.text);

    // Tooltips and the grey texts of empty fields.
    struct Hint {
        Control* control;
        std::u16string hint;
        std::u16string cue;  // empty: none
    };
    const Hint hints[] = {
        {editor.CustomName, u"Enter a custom name for your session.", u"Custom name"},
        {editor.HostPort, u"Enter the name or ip address of the server. /n Host[:port]", u"Host[:port]"},
        {editor.IDNumber, u"sample ID:123456789", u"ID:number"},
        {editor.RepeaterPort, u"Enter the name or ip address of the repeater. /n Host[:port]", u"Repeater[:port]"},
        {editor.UseEncryption, u"Use encryption", u""},
        {editor.User, u"Add a user naam if it's required by server.", u"Add a user naam if it's required by server."},
        {editor.Password, u"VNC or User password", u"VNC or User password"},
        {editor.ViewOnly, u"Disable mouse and keyboard", u""},
        {editor.CursorRow, u"Select how the cursor is handled", u""},
        {editor.rbRemoteCursor, u"Select how the cursor is handled", u""},
        {editor.DisableClipboard, u"Disable the clipboard", u""},
        {editor.AlternativeKeybaord, u"Some internation keyboards behave better with this option on.", u""},
    };
    for (const Hint& h : hints) {
        EXPECT_EQ(h.control->Hint(), h.hint);
        // An empty cue skips the check, since those controls have no text field that could show
        // one.
        if (!h.cue.empty()) {
            EXPECT_EQ(CueBanner(h.control->Hwnd()), h.cue);
        }
    }
    // The two combo boxes are checked apart because their cue sits in the inner edit field, which
    // CueBanner cannot reach from the combo's own handle.
    EXPECT_EQ(editor.Encoders->Hint(), u"Select encoder");
    EXPECT_EQ(ComboCueBanner(editor.Encoders->Hwnd()), u"Select an encoder");
    EXPECT_EQ(ComboCueBanner(editor.Encryptions->Hwnd()), u"Select the encryption plugin");

    // Fonts: the header's label bold at 23 pixels, the buttons in Tahoma.
    const LOGFONTW header = FontOf(editor.Label11->Hwnd());
    // A negative lfHeight is the height of the characters themselves, without the internal
    // leading, so -23 means 23 pixels at 96 DPI.
    EXPECT_EQ(header.lfHeight, -23);
    EXPECT_EQ(header.lfWeight, FW_BOLD);
    for (Control* button : {editor.Save, editor.BackButton}) {
        const LOGFONTW font = FontOf(button->Hwnd());
        EXPECT_EQ(std::wstring(font.lfFaceName), L"Tahoma");
        EXPECT_EQ(font.lfHeight, -14);
    }
}

TEST_F(SessionEditorTest, TheDesignedSizesAndMarginsHold) {
    TAddCard editor(nullptr, u"");
    // The form has not been shown yet, so the layout is brought up to date by hand before the
    // bounds are read.
    editor.Relayout();
    // Buttons at the bottom, 25 pixels in from the sides and 8 above the edge.
    const Rect nav = editor.NavPanel->Bounds();
    // That is 25, 543 to 504, 584, so the panel is 479 wide. The buttons are placed inside it:
    // Save spans 352 to 479 and BackButton 0 to 133.
    EXPECT_EQ(nav, (Rect{25, 592 - 8 - 41, 529 - 25, 592 - 8}));
    EXPECT_EQ(editor.Save->Bounds().Width(), 127);
    EXPECT_EQ(editor.Save->Bounds().Height(), 35);
    EXPECT_EQ(editor.Save->Bounds().right, nav.Width());
    EXPECT_EQ(editor.BackButton->Bounds().Width(), 133);
    EXPECT_EQ(editor.BackButton->Bounds().left, 0);
    // The header: the picture at the left margin, then the label.
    const Rect image = editor.Image1Bounds();
    EXPECT_EQ(image.left, 25);
    EXPECT_EQ(image.Width(), 64);
    EXPECT_EQ(image.Height(), 64);
    EXPECT_EQ(editor.Label11->Bounds().left, image.right + 16);
    EXPECT_EQ(editor.Label11->Bounds().Height(), 67);
    // The connection column and the rows.
    EXPECT_EQ(editor.Panel2->Bounds().Width(), 113);
    const Rect rows = editor.Panel1->Bounds();
    EXPECT_EQ(rows.left, 113);
    EXPECT_EQ(rows.right, 529);
    // The rows' bounds are relative to Panel1, which is 529 - 113 = 416 wide, so each of these
    // ends at 392.
    for (Control* row : {editor.CustomName, editor.HostPort, editor.EncryptionRow, editor.User, editor.Password,
                         editor.Encoders, editor.ViewOnly, editor.CursorRow, editor.Notification}) {
        EXPECT_EQ(row->Bounds().right, rows.Width() - 24);
    }
    // The rows come in the designed order, each below the one before, and
    // all of them above the buttons.
    const Control* order[] = {editor.CustomName, editor.HostPort, editor.EncryptionRow, editor.User,
                              editor.Password, editor.Encoders, editor.ViewOnly, editor.CursorRow,
                              editor.DisableClipboard, editor.AlternativeKeybaord, editor.CheckVncPort,
                              editor.StaticText1, editor.Notification};
    // Starts at 1, as each control is compared with the one before it. Controls may touch, since
    // equal edges pass, but not overlap.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        EXPECT_GE(order[i]->Bounds().top, order[i - 1]->Bounds().bottom) << i;
    }
    EXPECT_EQ(editor.Encoders->Bounds().top - editor.Password->Bounds().bottom, 24 + 3);
    EXPECT_EQ(editor.Notification->Bounds().top - editor.StaticText1->Bounds().bottom, 3);
    // Notification is measured from Panel1's top and nav from the form's, so rows.top is added to
    // bring both to the form.
    EXPECT_LE(rows.top + editor.Notification->Bounds().bottom, nav.top);
}

TEST_F(SessionEditorTest, TheHeaderPictureIsDrawnBesideTheTitle) {
    // Declared before the editor, so the style is set before the form is built and put back after
    // it is gone, also when an assertion leaves the test early.
    struct StyleForTest {
        StyleForTest() { StyleManager::Instance().SetStyle(u"Windows10"); }
        ~StyleForTest() { StyleManager::Instance().SetStyle(u"Windows"); }
    } style;
    TAddCard editor(nullptr, u"");
    const RECT client = ClientRect(editor.Hwnd());
    std::uint32_t* bits = nullptr;
    UniqueBitmap bitmap = CreatePixelBitmap(client.right, client.bottom, &bits);
    ASSERT_TRUE(bitmap);
    MemoryDc dc;
    ASSERT_NE(dc.Get(), nullptr);
    {
        // The inner scope takes the bitmap out of the device context again, and GdiFlush completes
        // the batched drawing; the pixels are read directly after that, past GDI.
        SelectInDc select(dc.Get(), bitmap.Get());
        ::SendMessageW(editor.Hwnd(), WM_PRINT, reinterpret_cast<WPARAM>(dc.Get()), PRF_ERASEBKGND | PRF_CLIENT);
        ::GdiFlush();
    }
    const std::uint32_t* pixels = bits;
    const Color window = StyleManager::Instance().Active().window;
    // A pixel of the bitmap reads 0xRRGGBB, red highest, which is the reverse of a COLORREF, so
    // the colour is put together by hand.
    const std::uint32_t background = (window.r << 16) | (window.g << 8) | window.b;
    // Counts the pixels that differ from the form's colour. The mask leaves out the top byte,
    // which holds no colour. Rows lie top down and client.right apart, so an area must stay within
    // the client size.
    auto countDrawn = [&](const Rect& area) {
        int drawn = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                if ((pixels[y * client.right + x] & 0xFFFFFF) != background) ++drawn;
            }
        }
        return drawn;
    };
    const Rect image = editor.Image1Bounds();
    // The picture has 64 x 64 = 4096 pixels, so more than 409 must differ from the background.
    EXPECT_GT(countDrawn(image), image.Width() * image.Height() / 10);
    // Below the picture, left of the rows, the form shows only its colour.
    EXPECT_EQ(countDrawn(image.Offset(0, image.Height() + 200)), 0);
}

TEST_F(SessionEditorTest, RepeaterPutsTheIdRowThenTheRepeaterRowWhereTheHostRowWas) {
    TAddCard editor(nullptr, u"");
    editor.Relayout();
    // Taken before the switch; the positions expected below are given relative to these two.
    const Rect host = editor.HostPort->Bounds();
    const Rect encryption = editor.EncryptionRow->Bounds();
    Type(*editor.HostPort, u"typed before");

    editor.rbRepeater->Click();
    EXPECT_TRUE(editor.rbRepeater->Checked());
    EXPECT_FALSE(editor.rbDirect->Checked());
    EXPECT_FALSE(editor.HostPort->Visible());
    ASSERT_TRUE(editor.IDNumber->Visible());
    ASSERT_TRUE(editor.RepeaterPort->Visible());
    EXPECT_EQ(editor.IDNumber->Bounds(), host);
    // The two repeater rows need one row more than the host row alone, so what follows moves down
    // by one row height and the gap of 6.
    EXPECT_EQ(editor.RepeaterPort->Bounds(), host.Offset(0, host.Height() + 6));
    EXPECT_EQ(editor.EncryptionRow->Bounds(), encryption.Offset(0, host.Height() + 6));
    EXPECT_EQ(editor.HostPort->Text(), u"typed before");  // hidden rows keep their texts

    Type(*editor.IDNumber, u"ID:1");
    editor.rbDirect->Click();
    EXPECT_TRUE(editor.HostPort->Visible());
    EXPECT_FALSE(editor.IDNumber->Visible());
    EXPECT_FALSE(editor.RepeaterPort->Visible());
    // Switching back must land on the first positions exactly; a shift that added up with each
    // switch would show here.
    EXPECT_EQ(editor.HostPort->Bounds(), host);
    EXPECT_EQ(editor.EncryptionRow->Bounds(), encryption);
    EXPECT_EQ(editor.IDNumber->Text(), u"ID:1");
}

namespace {

// Shows the editor as the user sees it and lets it paint whatever it was
// asked to: no caret, no focus mark, the pointer elsewhere.
void ShowAndSettle(TAddCard& editor) {
    ::SetCursorPos(0, 0);
    ::ShowWindow(editor.Hwnd(), SW_SHOWNA);
    // The focus can return when the form is shown or activated, so it is taken away in each round.
    // Five rounds of 20 ms give late messages and paints time to arrive before the pixels are
    // read.
    for (int round = 0; round < 5; ++round) {
        ::SetFocus(nullptr);
        PumpMessages();
        ::Sleep(20);
    }
    PumpMessages();
}

// What the editor shows once it has stopped changing.
std::vector<std::uint32_t> SettledPixels(TAddCard& editor) {
    ShowAndSettle(editor);
    return SettledShownPixels(editor.Hwnd());
}

}  // namespace

// Switching the connection kind moves and hides rows: every spot they leave
// must be repainted, so the open dialog looks exactly like one opened in that
// mode.
TEST_F(SessionEditorTest, SwitchingTheConnectionKindRepaintsWhatTheRowsUncover) {
    struct Case {
        const char16_t* style;
        bool backToDirect;
    };
    const Case cases[] = {{u"Windows", false}, {u"Windows", true}, {u"Glossy", false}, {u"Glossy", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Utf16ToUtf8(c.style) << (c.backToDirect ? " back to direct" : " to repeater"));
        StyleManager::Instance().SetStyle(c.style);
        std::vector<std::uint32_t> switched;
        int width = 0;
        {
            // The switched editor is closed before the other opens, so the two are not on the
            // screen together and neither covers the other.
            TAddCard editor(nullptr, u"");
            editor.Relayout();
            ShowAndSettle(editor);
            editor.rbRepeater->Click();
            if (c.backToDirect) {
                // Settling in between puts the repeater rows on the screen first; if both clicks
                // came in a row, nothing would have been painted that the second has to remove.
                ShowAndSettle(editor);
                editor.rbDirect->Click();
            }
            switched = SettledPixels(editor);
            width = ClientRect(editor.Hwnd()).right;
        }
        TAddCard fresh(nullptr, u"");
        if (!c.backToDirect) {
            // Here the mode is set before the form is shown: SetChecked for both buttons, then the
            // click handler for the rows. So this picture has no earlier rows to leave traces.
            fresh.rbRepeater->SetChecked(true);
            fresh.rbDirect->SetChecked(false);
            fresh.rbRepeaterClick();
        }
        fresh.Relayout();
        const std::vector<std::uint32_t> opened = SettledPixels(fresh);
        ASSERT_FALSE(opened.empty());
        // Differences describes what is unequal as text, so an empty text means the two pictures
        // match.
        EXPECT_EQ(Differences(switched, opened, width), "");
    }
    StyleManager::Instance().SetStyle(u"Windows");
}

TEST_F(SessionEditorTest, UseEncryptionEnablesThePluginCombo) {
    TAddCard editor(nullptr, u"");
    editor.UseEncryption->Click();
    EXPECT_TRUE(editor.UseEncryption->Checked());
    EXPECT_TRUE(editor.Encryptions->Enabled());
    editor.UseEncryption->Click();
    EXPECT_FALSE(editor.Encryptions->Enabled());
}

TEST_F(SessionEditorTest, LoadFromShowsTheStoredValuesWithTheNameLocked) {
    struct Case {
        SessionSettings stored;
        bool local, remote, hide;
    };
    SessionSettings repeater = FilledIn();
    repeater.name = u"Office   ";  // stored with trailing blanks
    repeater.cursorType = 2;
    SessionSettings direct;
    direct.name = u"Plain";
    direct.host = u"10.0.0.1";
    // Texts of the other connection kind are kept: this direct session has a repeater, which must
    // be shown in its hidden field. The encoder is not in the list, and cursorType 7 stands for no
    // button, so none may be checked.
    direct.repeater = u"kept.example";
    direct.encoder = u"video";
    direct.cursorType = 7;
    const Case cases[] = {{repeater, false, true, false}, {direct, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.stored.name.begin(), c.stored.name.end())));
        // LoadFrom takes a pointer and EditedSettings gives the same one back, so the record must
        // outlive the editor. The copy leaves c.stored untouched for the comparison at the end.
        SessionSettings record = c.stored;
        TAddCard editor(nullptr, u"pw");
        editor.Relayout();
        // Read before loading, while the form is still direct; whichever kind is loaded, its first
        // row must stand in this place.
        const Rect hostRow = editor.HostPort->Bounds();
        editor.LoadFrom(&record);
        EXPECT_EQ(editor.EditedSettings(), &record);
        EXPECT_EQ(editor.MasterPassword(), u"pw");
        const SessionSettings& s = c.stored;
        // Trailing blanks are trimmed for show: "Office   " appears as "Office" while the record
        // keeps its blanks.
        EXPECT_EQ(editor.CustomName->Text(), TrimSessionName(s.name));
        EXPECT_FALSE(editor.CustomName->Enabled());
        EXPECT_EQ(editor.HostPort->Text(), s.host);
        EXPECT_EQ(editor.RepeaterPort->Text(), s.repeater);
        EXPECT_EQ(editor.IDNumber->Text(), s.idNumber);
        EXPECT_EQ(editor.rbRepeater->Checked(), s.useRepeater);
        EXPECT_EQ(editor.rbDirect->Checked(), !s.useRepeater);
        EXPECT_EQ(editor.HostPort->Visible(), !s.useRepeater);
        EXPECT_EQ(editor.IDNumber->Visible(), s.useRepeater);
        EXPECT_EQ(editor.RepeaterPort->Visible(), s.useRepeater);
        EXPECT_EQ((s.useRepeater ? editor.IDNumber : editor.HostPort)->Bounds(), hostRow);
        EXPECT_EQ(editor.Encryptions->Text(), s.encryptionPlugin);
        EXPECT_EQ(editor.UseEncryption->Checked(), s.useEncryption);
        EXPECT_EQ(editor.Encryptions->Enabled(), s.useEncryption);
        EXPECT_EQ(editor.User->Text(), s.user);
        EXPECT_EQ(editor.Password->Text(), s.password);
        EXPECT_EQ(editor.Encoders->Text(), s.encoder);
        EXPECT_EQ(editor.ViewOnly->Checked(), s.viewOnly);
        EXPECT_EQ(editor.rbLocalCursor->Checked(), c.local);
        EXPECT_EQ(editor.rbRemoteCursor->Checked(), c.remote);
        EXPECT_EQ(editor.rbHideCursor->Checked(), c.hide);
        EXPECT_EQ(editor.DisableClipboard->Checked(), s.disableClipboard);
        EXPECT_EQ(editor.AlternativeKeybaord->Checked(), s.alternativeKeybaord);
        EXPECT_EQ(editor.Notification->Text(), s.notification);
        EXPECT_EQ(record, c.stored);  // loading changes nothing in the card's record
    }
}

TEST_F(SessionEditorTest, SaveWritesWhatWasTypedAndClosesWithOk) {
    // The empty master password leaves the file plain and "master" encrypts it. The file is
    // deleted at the top of each round, so the second does not meet the plain file of the first.
    for (std::u16string password : {u"", u"master"}) {
        SCOPED_TRACE(password.empty() ? "plain file" : "encrypted file");
        ::DeleteFileW(folder.ConfigPath().c_str());
        TAddCard editor(nullptr, password);
        PostToUiThread([&] {
            FillIn(editor);
            editor.Save->Click();
        });
        EXPECT_EQ(editor.ShowModal(), Form::ModalResult::Ok);
        EXPECT_EQ(editor.GetSessionName(), u"Office \u4E2D");
        EXPECT_TRUE(ui.shownErrors.empty());
        // The program's own section comes first, then the one session, which shows that Save added
        // no other section.
        EXPECT_EQ(StoredSections(), (std::vector<std::u16string>{u"ZeltoViewer", u"Office \u4E2D"}));
        EXPECT_EQ(Stored(u"Office \u4E2D", password), FilledIn());
        SettingsManager store;
        EXPECT_EQ(store.IsEncrypted(), !password.empty());
    }
}

TEST_F(SessionEditorTest, EnterPressesSave) {
    TAddCard editor(nullptr, u"");
    // Enter is posted to the name field, not to Save, so it must reach the default button through
    // the modal loop.
    PostToUiThread([&] {
        Type(*editor.CustomName, u"By keyboard");
        Type(*editor.HostPort, u"host.example");
        ::SetFocus(editor.CustomName->Hwnd());
        ::PostMessageW(editor.CustomName->Hwnd(), WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(editor.ShowModal(), Form::ModalResult::Ok);
    EXPECT_TRUE(Stored(u"By keyboard").has_value());
}

TEST_F(SessionEditorTest, ANewSessionKeepsTheDefaultsOfWhatWasNotTouched) {
    TAddCard editor(nullptr, u"");
    Type(*editor.CustomName, u"Minimal");
    Type(*editor.HostPort, u"host.example");
    // Click calls the handler directly, so no modal loop is needed here and the outcome is read
    // from Result.
    editor.Save->Click();
    EXPECT_EQ(editor.Result(), Form::ModalResult::Ok);
    SessionSettings expected;
    expected.name = u"Minimal";
    expected.host = u"host.example";
    // The default text counts as the user's choice and is stored.
    expected.notification = u"Notification";
    expected.cursorType = 0;  // no cursor button checked
    EXPECT_EQ(Stored(u"Minimal"), expected);
}

TEST_F(SessionEditorTest, EveryTextIsStoredWhicheverConnectionKindIsChosen) {
    for (bool repeater : {false, true}) {
        ::DeleteFileW(folder.ConfigPath().c_str());
        TAddCard editor(nullptr, u"");
        Type(*editor.CustomName, u"Both");
        Type(*editor.HostPort, u"direct.example");
        editor.rbRepeater->Click();
        Type(*editor.IDNumber, u"ID:9");
        Type(*editor.RepeaterPort, u"rep.example");
        // By now both kinds of address have been typed; going back to direct hides the repeater
        // rows but must not empty them.
        if (!repeater) editor.rbDirect->Click();
        // A typed encoder that is not in the list is stored as typed.
        Type(*editor.Encoders, u"MyCodec");
        editor.Save->Click();
        const std::optional<SessionSettings> s = Stored(u"Both");
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->useRepeater, repeater);
        EXPECT_EQ(s->host, u"direct.example");
        EXPECT_EQ(s->idNumber, u"ID:9");
        EXPECT_EQ(s->repeater, u"rep.example");
        EXPECT_EQ(s->encoder, u"MyCodec");
    }
}

TEST_F(SessionEditorTest, SaveWithAnEmptyNameSaysSoAndKeepsWhatWasTyped) {
    {
        SettingsManager seed;
        seed.Settings().host = u"existing";
        seed.SaveSession(u"Existing", u"");
    }
    // The bytes are compared, not the settings, so even a rewrite with the same content but other
    // formatting would show.
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    TAddCard editor(nullptr, u"");
    // These are filled while the dialog is open, because its visibility and focus after the
    // refused Save can be seen only before BackButton ends the modal run; the expectations follow
    // after ShowModal.
    bool openAfterSave = false;
    std::u16string shownProblem;
    HWND focusAfterSave = nullptr;
    Rect nameRow, problemRow;
    PostToUiThread([&] {
        Type(*editor.HostPort, u"host.example:5901");
        Type(*editor.Password, u"s3cret");
        editor.Save->Click();
        openAfterSave = editor.Result() == Form::ModalResult::None && ::IsWindowVisible(editor.Hwnd());
        shownProblem = editor.lblNameProblem->Visible() ? editor.lblNameProblem->Text() : u"";
        focusAfterSave = ::GetFocus();
        nameRow = editor.CustomName->Bounds();
        problemRow = editor.lblNameProblem->Bounds();
        // Without this click ShowModal would not return, since the refused Save leaves the dialog
        // open.
        editor.BackButton->Click();
    });
    EXPECT_EQ(editor.ShowModal(), Form::ModalResult::Cancel);
    EXPECT_TRUE(openAfterSave);
    EXPECT_EQ(shownProblem, u"Enter a name for the session.");
    EXPECT_EQ(focusAfterSave, editor.CustomName->Hwnd());
    EXPECT_EQ(problemRow.top, nameRow.bottom + 3);  // under the name field
    EXPECT_EQ(editor.HostPort->Text(), u"host.example:5901");
    EXPECT_EQ(editor.Password->Text(), u"s3cret");
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);  // neither Save nor Cancel wrote
    EXPECT_TRUE(ui.shownErrors.empty());

    // Typing a name takes the message away; Save then keeps everything typed.
    TAddCard named(nullptr, u"");
    Type(*named.HostPort, u"host.example:5901");
    Type(*named.Password, u"s3cret");
    named.Save->Click();
    ASSERT_TRUE(named.lblNameProblem->Visible());
    // The message goes at the first change that makes the name acceptable, without another Save.
    Type(*named.CustomName, u"Named");
    EXPECT_FALSE(named.lblNameProblem->Visible());
    named.Save->Click();
    EXPECT_EQ(named.Result(), Form::ModalResult::Ok);
    const std::optional<SessionSettings> stored = Stored(u"Named");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->host, u"host.example:5901");
    EXPECT_EQ(stored->password, u"s3cret");
}

TEST_F(SessionEditorTest, CancelWritesNothing) {
    SessionSettings record = FilledIn();
    const SessionSettings original = record;
    TAddCard editor(nullptr, u"");
    editor.LoadFrom(&record);
    PostToUiThread([&] {
        Type(*editor.HostPort, u"changed");
        editor.BackButton->Click();
    });
    EXPECT_EQ(editor.ShowModal(), Form::ModalResult::Cancel);
    EXPECT_FALSE(FileExists(folder.ConfigPath()));
    EXPECT_EQ(record, original);
}

TEST_F(SessionEditorTest, ANameTheFileCannotCarryKeepsTheDialogOpenWithTheReason) {
    // (A single-line edit drops what follows a line break, so line breaks
    // are left to the tests of the name check itself.)
    const std::u16string badNames[] = {u"Office]", u"a]b", u"Tab\there", u"Escape\x1b", u"   ", u"zeltoviewer", u" THEME"};
    // The names fail for different reasons: a bracket, which would break the section header; a
    // control character; nothing but blanks; and the reserved names, matched without regard to
    // letter case or the blank in front.
    for (const std::u16string& name : badNames) {
        SCOPED_TRACE(testing::PrintToString(std::string(name.begin(), name.end())));
        TAddCard editor(nullptr, u"");
        bool openAfterSave = false;
        std::u16string nameAfterSave;
        std::u16string shownProblem;
        Rect nameRow, problemRow, hostRow;
        PostToUiThread([&] {
            // Set as a whole: typed as WM_CHAR, a control character such as Escape would be taken
            // as a key and not put into the edit.
            editor.CustomName->SetText(name);
            Type(*editor.HostPort, u"host.example");
            editor.Save->Click();
            openAfterSave = editor.Result() == Form::ModalResult::None && ::IsWindowVisible(editor.Hwnd());
            nameAfterSave = editor.CustomName->Text();
            shownProblem = editor.lblNameProblem->Visible() ? editor.lblNameProblem->Text() : u"";
            nameRow = editor.CustomName->Bounds();
            problemRow = editor.lblNameProblem->Bounds();
            hostRow = editor.HostPort->Bounds();
            editor.BackButton->Click();
        });
        EXPECT_EQ(editor.ShowModal(), Form::ModalResult::Cancel);
        EXPECT_TRUE(openAfterSave);
        EXPECT_EQ(nameAfterSave, name);
        EXPECT_EQ(editor.HostPort->Text(), u"host.example");
        // The expected reason is asked of SessionNameProblem, so this test ties the dialog to that
        // check and leaves the wording open.
        const std::optional<std::u16string> problem = SessionNameProblem(name);
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(shownProblem, *problem);
        // Right under the name field, above the next row.
        EXPECT_EQ(problemRow.top, nameRow.bottom + 3);
        EXPECT_EQ(problemRow.left, nameRow.left);
        EXPECT_GE(problemRow.Height(), 14);
        EXPECT_EQ(hostRow.top, problemRow.bottom + 3 + 3);
        EXPECT_FALSE(FileExists(folder.ConfigPath()));
        EXPECT_TRUE(ui.shownErrors.empty());
    }
}

TEST_F(SessionEditorTest, TheLongestReasonStillLeavesEveryRowAboveTheButtons) {
    TAddCard editor(nullptr, u"");
    // The repeater kind has one row more than the direct one, so the reason is tested where space
    // is tightest.
    editor.rbRepeater->Click();
    editor.CustomName->SetText(u"Tab\there");
    editor.Save->Click();
    ASSERT_TRUE(editor.lblNameProblem->Visible());
    // The reason wraps rather than being cut off: taller than one line.
    EXPECT_GT(editor.lblNameProblem->Bounds().Height(), editor.StaticText1->Bounds().Height());
    EXPECT_LE(editor.Panel1->Bounds().top + editor.Notification->Bounds().bottom, editor.NavPanel->Bounds().top);
}

TEST_F(SessionEditorTest, FixingTheNameTakesTheReasonAwayAndSaves) {
    TAddCard editor(nullptr, u"");
    editor.Relayout();
    const Rect hostRow = editor.HostPort->Bounds();
    Type(*editor.CustomName, u"Office]");
    editor.Save->Click();
    ASSERT_TRUE(editor.lblNameProblem->Visible());
    ::SendMessageW(editor.CustomName->Hwnd(), WM_CHAR, VK_BACK, 1);  // the user deletes the "]"
    // VK_BACK equals the backspace character 8, which is what WM_CHAR carries, and the caret still
    // stands behind the typed text, so just the bracket goes.
    EXPECT_EQ(editor.CustomName->Text(), u"Office");
    EXPECT_FALSE(editor.lblNameProblem->Visible());
    // With the reason hidden its space closes up, and the host row returns to where it was
    // measured at the start.
    EXPECT_EQ(editor.HostPort->Bounds(), hostRow);
    Type(*editor.HostPort, u"host.example");
    editor.Save->Click();
    EXPECT_EQ(editor.Result(), Form::ModalResult::Ok);
    EXPECT_TRUE(Stored(u"Office").has_value());
}

namespace {

// The texts are written out here and not taken from the program, so a changed wording fails the
// tests.
const std::u16string kNoServer = u"Enter the name or address of the server.";
const std::u16string kNoRepeater = u"Enter the name or address of the repeater.";
const std::u16string kNoId = u"Enter the ID the repeater knows the server by.";
const std::u16string kBadPort = u"The port must be a number from 1 to 65535.";
const std::u16string kNoBrackets = u"Write an IPv6 address in brackets, the port after them: [2001:db8::1]:5901.";
// A leading "-" would turn the value into one of the viewer's options, so it is refused for
// server, repeater, ID and user alike.
const std::u16string kServerOption = u"The server's name cannot start with \"-\".";
const std::u16string kRepeaterOption = u"The repeater's name cannot start with \"-\".";
const std::u16string kIdOption = u"The ID cannot start with \"-\".";
const std::u16string kUserOption = u"The user name cannot start with \"-\".";

// The reason shown under a field, empty while its label is hidden.
std::u16string Shown(const Control& label) { return label.Visible() ? label.Text() : u""; }

}  // namespace

// Addresses the viewer cannot use, and values it would read as its options.
TEST_F(SessionEditorTest, AnAddressTheViewerCannotUseKeepsTheDialogOpenWithTheReasonUnderItsField) {
    struct Case {
        bool repeater;
        std::u16string host, id, repeaterText, user;
        std::u16string hostProblem, idProblem, repeaterProblem, userProblem;  // empty: none shown
    };
    // Port 65536 is one past the top, and after two colons 0 is refused as well. a:b:c has too
    // many colons for host and port yet is no IPv6 address. Wrong fields get their reasons at the
    // same time, as the rows with two reasons show. With the repeater chosen an empty host gives
    // no reason.
    const Case cases[] = {
        {false, u"", u"", u"", u"", kNoServer, u"", u"", u""},
        {false, u"   ", u"", u"", u"", kNoServer, u"", u"", u""},
        {false, u"host:65536", u"", u"", u"", kBadPort, u"", u"", u""},
        {false, u"host::0", u"", u"", u"", kBadPort, u"", u"", u""},
        {false, u"host:abc", u"", u"", u"", kBadPort, u"", u"", u""},
        {false, u"host:", u"", u"", u"", kBadPort, u"", u"", u""},
        {false, u"a:b:c", u"", u"", u"", kNoBrackets, u"", u"", u""},
        {false, u"-proxy", u"", u"", u"-viewOnly", kServerOption, u"", u"", kUserOption},
        {false, u"fine.example", u"", u"", u"-viewOnly", u"", u"", u"", kUserOption},
        {true, u"fine.example", u"", u"", u"", u"", kNoId, kNoRepeater, u""},
        {true, u"", u"42", u"rep.example:99999", u"", u"", u"", kBadPort, u""},
        {true, u"", u"", u"[::1]:5500", u"", u"", kNoId, u"", u""},
        {true, u"", u"-42", u"-rep.example", u"", u"", kIdOption, kRepeaterOption, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        TAddCard editor(nullptr, u"");
        bool openAfterSave = false;
        std::u16string host, id, repeater, user;
        HWND focus = nullptr;
        PostToUiThread([&] {
            Type(*editor.CustomName, u"Office");
            // Typed before the switch, while the host row is showing. In the direct cases ID and
            // repeater text are empty, so typing into their hidden rows changes nothing.
            Type(*editor.HostPort, c.host);
            if (c.repeater) editor.rbRepeater->Click();
            Type(*editor.IDNumber, c.id);
            Type(*editor.RepeaterPort, c.repeaterText);
            Type(*editor.User, c.user);
            Type(*editor.Password, u"s3cret");
            editor.Save->Click();
            openAfterSave = editor.Result() == Form::ModalResult::None && ::IsWindowVisible(editor.Hwnd());
            host = Shown(*editor.lblHostProblem);
            id = Shown(*editor.lblIdProblem);
            repeater = Shown(*editor.lblRepeaterProblem);
            user = Shown(*editor.lblUserProblem);
            focus = ::GetFocus();
            editor.BackButton->Click();
        });
        EXPECT_EQ(editor.ShowModal(), Form::ModalResult::Cancel);
        EXPECT_TRUE(openAfterSave);
        EXPECT_EQ(host, c.hostProblem);
        EXPECT_EQ(id, c.idProblem);
        EXPECT_EQ(repeater, c.repeaterProblem);
        EXPECT_EQ(user, c.userProblem);
        EXPECT_EQ(Shown(*editor.lblNameProblem), u"");
        // The focus goes to the first field to mend.
        const HWND firstWrong = !c.hostProblem.empty()       ? editor.HostPort->Hwnd()
                                : !c.idProblem.empty()       ? editor.IDNumber->Hwnd()
                                : !c.repeaterProblem.empty() ? editor.RepeaterPort->Hwnd()
                                                             : editor.User->Hwnd();
        EXPECT_EQ(focus, firstWrong);
        // What was typed stays.
        EXPECT_EQ(editor.HostPort->Text(), c.host);
        EXPECT_EQ(editor.IDNumber->Text(), c.id);
        EXPECT_EQ(editor.RepeaterPort->Text(), c.repeaterText);
        EXPECT_EQ(editor.User->Text(), c.user);
        EXPECT_EQ(editor.Password->Text(), u"s3cret");
        EXPECT_FALSE(FileExists(folder.ConfigPath()));
        EXPECT_TRUE(ui.shownErrors.empty());
    }
}

TEST_F(SessionEditorTest, EachReasonStandsRightUnderItsField) {
    TAddCard editor(nullptr, u"");
    editor.Save->Click();  // no name, no host
    ASSERT_TRUE(editor.lblNameProblem->Visible() && editor.lblHostProblem->Visible());
    EXPECT_EQ(editor.lblHostProblem->Bounds().top, editor.HostPort->Bounds().bottom + 3);
    EXPECT_EQ(editor.lblHostProblem->Bounds().left, editor.HostPort->Bounds().left);
    EXPECT_EQ(editor.EncryptionRow->Bounds().top, editor.lblHostProblem->Bounds().bottom + 3 + 3);

    editor.rbRepeater->Click();  // the host's reason goes with its row
    EXPECT_FALSE(editor.lblHostProblem->Visible());
    editor.Save->Click();
    ASSERT_TRUE(editor.lblIdProblem->Visible() && editor.lblRepeaterProblem->Visible());
    EXPECT_EQ(editor.lblIdProblem->Bounds().top, editor.IDNumber->Bounds().bottom + 3);
    // The repeater row, which otherwise follows the ID row directly, is pushed down by the ID's
    // reason.
    EXPECT_EQ(editor.RepeaterPort->Bounds().top, editor.lblIdProblem->Bounds().bottom + 3 + 3);
    EXPECT_EQ(editor.lblRepeaterProblem->Bounds().top, editor.RepeaterPort->Bounds().bottom + 3);
    // The switch back takes both reasons away with their rows, without a new Save.
    editor.rbDirect->Click();
    EXPECT_FALSE(editor.lblIdProblem->Visible());
    EXPECT_FALSE(editor.lblRepeaterProblem->Visible());
}

TEST_F(SessionEditorTest, EveryReasonAtOnceStillLeavesEveryRowAboveTheButtonsAndTheFormShrinksBack) {
    TAddCard editor(nullptr, u"");
    // The form's size with no reasons showing, which it must return to at the end.
    const RECT designed = ClientRect(editor.Hwnd());
    editor.rbRepeater->Click();
    editor.CustomName->SetText(u"Tab\there");  // the longest reason: two lines
    editor.Save->Click();
    ASSERT_TRUE(editor.lblNameProblem->Visible() && editor.lblIdProblem->Visible() &&
                editor.lblRepeaterProblem->Visible());
    EXPECT_LE(editor.Panel1->Bounds().top + editor.Notification->Bounds().bottom, editor.NavPanel->Bounds().top);
    EXPECT_GT(ClientRect(editor.Hwnd()).bottom, designed.bottom);  // it had to grow
    EXPECT_EQ(ClientRect(editor.Hwnd()).right, designed.right);

    // SetText must trigger the same new check as typing. "Tab here" has a blank where the tab was.
    editor.CustomName->SetText(u"Tab here");
    Type(*editor.IDNumber, u"42");
    Type(*editor.RepeaterPort, u"rep.example");
    EXPECT_FALSE(editor.lblNameProblem->Visible() || editor.lblIdProblem->Visible() ||
                 editor.lblRepeaterProblem->Visible());
    EXPECT_EQ(ClientRect(editor.Hwnd()).bottom, designed.bottom);
}

TEST_F(SessionEditorTest, TheReasonFollowsTheTypingUntilTheAddressIsFixed) {
    TAddCard editor(nullptr, u"");
    Type(*editor.CustomName, u"Office");
    Type(*editor.HostPort, u"host:abc");
    editor.Save->Click();
    EXPECT_EQ(Shown(*editor.lblHostProblem), kBadPort);
    // After a refused Save each change is judged anew, and the reason may turn into another
    // instead of going: three groups with single colons are no IPv6 address, so the hint about
    // brackets replaces the one about the port.
    editor.HostPort->SetText(u"2001:db8:1");
    EXPECT_EQ(Shown(*editor.lblHostProblem), kNoBrackets);
    // The brackets are right now, but the colon has no port behind it.
    editor.HostPort->SetText(u"[2001:db8::1]:");
    EXPECT_EQ(Shown(*editor.lblHostProblem), kBadPort);
    ::SendMessageW(editor.HostPort->Hwnd(), EM_SETSEL, 14, 14);  // the caret to the end, where the user types
    // The text before it has 14 characters, so the caret is at the end and the 1 makes port 1,
    // giving "[2001:db8::1]:1".
    Type(*editor.HostPort, u"1");
    EXPECT_EQ(Shown(*editor.lblHostProblem), u"");
    editor.Save->Click();
    EXPECT_EQ(editor.Result(), Form::ModalResult::Ok);
    EXPECT_EQ(Stored(u"Office")->host, u"[2001:db8::1]:1");
}

TEST_F(SessionEditorTest, EveryAddressFormTheViewerReadsIsStoredAsTyped) {
    // These include the edges: host:0 passes although host::0 is refused, 65535 is the last port,
    // and an IPv6 address without brackets passes when it carries no port.
    const std::u16string hosts[] = {u"host",        u"host:0",      u"host:1",           u"host::5901",
                                    u"host:65535",  u"[::1]",       u"[::1]:1",          u"[2001:db8::1]::5901",
                                    u"192.0.2.7",   u"fe80::1",     u"  spaced.example ", u"2001:db8::1"};
    for (const std::u16string& host : hosts) {
        SCOPED_TRACE(ToWide(host).c_str());
        ::DeleteFileW(folder.ConfigPath().c_str());
        TAddCard editor(nullptr, u"");
        Type(*editor.CustomName, u"Direct");
        Type(*editor.HostPort, host);
        editor.Save->Click();
        ASSERT_EQ(editor.Result(), Form::ModalResult::Ok);
        // Compared with the blanks still on: the check accepts those round "  spaced.example ",
        // and the file gets the text as typed.
        EXPECT_EQ(Stored(u"Direct")->host, host);
    }
    // In repeater mode the hidden host is stored as typed, unchecked.
    ::DeleteFileW(folder.ConfigPath().c_str());
    TAddCard editor(nullptr, u"");
    Type(*editor.CustomName, u"Relayed");
    Type(*editor.HostPort, u"host:abc");
    // From here on the host row is hidden, so its unusable port does not hold Save back.
    editor.rbRepeater->Click();
    Type(*editor.IDNumber, u"ID:7");
    Type(*editor.RepeaterPort, u"[::1]::5500");
    editor.Save->Click();
    ASSERT_EQ(editor.Result(), Form::ModalResult::Ok);
    const std::optional<SessionSettings> s = Stored(u"Relayed");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->host, u"host:abc");
    EXPECT_EQ(s->idNumber, u"ID:7");
    EXPECT_EQ(s->repeater, u"[::1]::5500");
}

TEST_F(SessionEditorTest, AnEncryptedFileWithoutTheMasterPasswordIsNotChanged) {
    {
        SettingsManager seed;
        seed.Settings().host = u"secret.example";
        seed.SaveSession(u"Existing", u"master");
    }
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    {
        TAddCard editor(nullptr, u"");  // the start-up prompt was cancelled
        bool openAfterSave = false;
        PostToUiThread([&] {
            Type(*editor.CustomName, u"New");
            Type(*editor.HostPort, u"new.example");
            editor.Save->Click();
            openAfterSave = editor.Result() == Form::ModalResult::None;
            editor.BackButton->Click();
        });
        EXPECT_EQ(editor.ShowModal(), Form::ModalResult::Cancel);
        EXPECT_TRUE(openAfterSave);
        // Errors land in ui.shownErrors during a test, where they can be counted; just one may
        // appear for one Save.
        ASSERT_EQ(ui.shownErrors.size(), 1u);
        EXPECT_EQ(ui.shownErrors[0],
                  u"The configuration file is encrypted. Restart the program and enter the master password to change "
                  u"sessions.");
        EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
    }
    // With the password the same save goes through, beside the old session.
    TAddCard editor(nullptr, u"master");
    Type(*editor.CustomName, u"New");
    Type(*editor.HostPort, u"new.example");
    editor.Save->Click();
    EXPECT_EQ(editor.Result(), Form::ModalResult::Ok);
    // Both sessions are read with the same password: the added one must not cost the old one its
    // content.
    ASSERT_TRUE(Stored(u"New", u"master").has_value());
    EXPECT_EQ(Stored(u"New", u"master")->host, u"new.example");
    EXPECT_EQ(Stored(u"Existing", u"master")->host, u"secret.example");
}

TEST_F(SessionEditorTest, AWriteErrorIsShownAndTheDialogStaysOpen) {
    {
        SettingsManager seed;
        seed.Settings().host = u"kept";
        seed.SaveSession(u"Kept", u"");
    }
    const std::vector<std::uint8_t> before = ReadBytes(folder.ConfigPath());
    SessionSettings record;
    record.name = u"Kept";
    record.host = u"kept";
    const SessionSettings original = record;
    TAddCard editor(nullptr, u"");
    editor.LoadFrom(&record);
    editor.HostPort->SetText(u"changed");
    {
        // Another program holds the file: it cannot be replaced.
        UniqueHandle holder(::CreateFileW(folder.ConfigPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        // The handle shares reading alone, so as long as it is open Windows refuses to write,
        // delete or replace the file. It closes at the end of this block, before the second Save.
        ASSERT_TRUE(holder);
        editor.Save->Click();
    }
    ASSERT_EQ(ui.shownErrors.size(), 1u);
    // The fixed beginning is 19 characters long; what follows it is left unchecked.
    EXPECT_EQ(ui.shownErrors[0].substr(0, 19), u"Unable to write to ");
    EXPECT_EQ(editor.Result(), Form::ModalResult::None);
    EXPECT_EQ(editor.HostPort->Text(), u"changed");
    // The record must not change before the write has succeeded, or the card would show a host
    // that the file does not hold.
    EXPECT_EQ(record, original);  // the card keeps what the file holds
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), before);
    // Once the file is free again the same Save goes through.
    editor.Save->Click();
    EXPECT_EQ(editor.Result(), Form::ModalResult::Ok);
    EXPECT_EQ(Stored(u"Kept")->host, u"changed");
}

TEST_F(SessionEditorTest, SavingAnEditedSessionUpdatesTheCardsRecord) {
    {
        SettingsManager seed;
        seed.Settings() = FilledIn();
        seed.SaveSession(u"Office   ", u"");  // typed once with trailing blanks
    }
    SessionSettings record;
    {
        SettingsManager store;
        ASSERT_TRUE(store.LoadSession(u"Office   ", u""));
        record = store.Settings();
        // The record gets the name with its trailing blanks, so Save has something to trim.
        record.name = u"Office   ";
    }
    TAddCard editor(nullptr, u"");
    editor.LoadFrom(&record);
    PostToUiThread([&] {
        editor.HostPort->SetText(u"moved.example:5902");
        editor.rbLocalCursor->Click();
        editor.ViewOnly->Click();  // off again
        editor.Save->Click();
    });
    EXPECT_EQ(editor.ShowModal(), Form::ModalResult::Ok);
    SessionSettings expected = FilledIn();
    // Saved and recorded without the blanks that the name had before.
    expected.name = u"Office";
    expected.host = u"moved.example:5902";
    expected.cursorType = 1;
    expected.viewOnly = false;
    // record is the object given to LoadFrom, so Save has written the new values through that
    // pointer, and the same values are in the file.
    EXPECT_EQ(record, expected);
    EXPECT_EQ(Stored(u"Office"), expected);
}
