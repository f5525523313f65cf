/*
 * A modal form that gathers the settings of one remote-desktop session, checks them and writes
 * them to the configuration file. The constructor builds the controls empty, for a new session;
 * LoadCopy or LoadFrom may then fill them before the form is shown, and a non-null editedSettings_
 * is what marks an edit. Values travel as EditorValues between the controls and SessionSettings,
 * through ReadControls and WriteControls. Save first turns every finding into a reason under its
 * field, then takes one of two paths: a new session is stored whole, an edit is merged with what
 * the file holds by then. The form closes with OK once the write has returned.
 */
#include "dashboard/uAddCard.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <algorithm>
#include <optional>
#include <utility>

#include "common/AppError.h"
#include "common/WinString.h"
#include "storage/SessionMerge.h"
#include "storage/Settingsmanager.h"
#include "ui/Application.h"
#include "ui/Artwork.h"
#include "ui/StyleManager.h"

namespace {

// Design size at 96 DPI, like the other lengths here. The height is also the floor in
// FitHeightToRows.
constexpr Size kClientSize{529, 592};
constexpr int kHeaderHeight = 67;
constexpr int kHeaderLeft = 25;
// The top is 3 + (67 - 64) / 2 = 4 in whole numbers, which centres the picture beside the header
// label, whose own top margin is 3.
constexpr Rect kImage1 = Rect::FromSize(kHeaderLeft, 3 + (kHeaderHeight - 64) / 2, 64, 64);  // at 96 DPI
constexpr int kImageRightMargin = 16;
constexpr int kColumnWidth = 113;  // Panel2, the connection kind
constexpr int kRowRightMargin = 24;
constexpr int kRowLeftMargin = 6;  // keeps the rows clear of the radio buttons' captions
constexpr int kEditHeight = 25;
constexpr int kCheckHeight = 21;
constexpr int kRowGap = 3;  // above and below every row

// Suggestions for an editable combo box: ReadControls takes the box's text, not an index, so the
// order here carries no meaning for what is saved.
constexpr std::u16string_view kEncoders[] = {u"Auto",  u"Zelto2", u"Hextile", u"Zlib", u"Tight",
                                             u"Zrle", u"Zywrle", u"Xz",      u"Xzyw"};

// A row of Panel1, docked to the top; its width is left at 0 because the docking supplies it.
// Height and margins both count in FitHeightToRows: Row(25) takes 25 + 3 + 3 = 31.
Placement Row(int height, int bottomMargin = kRowGap) {
    return Placement{Align::Top, Rect::FromSize(0, 0, 0, height),
                     Margins{kRowLeftMargin, kRowGap, kRowRightMargin, bottomMargin}, true};
}

// A control docked left inside a row, as high as the row. Panel1 is 529 - 113 = 416 wide and a row
// in it 416 - 6 - 24 = 386, so the three cursor buttons of 124 (372 together) just fit; a wider
// caption needs these numbers done again.
Placement LeftInRow(int width) {
    return Placement{Align::Left, Rect::FromSize(0, 0, width, 0), NoMargins(), false};
}

// The grey text of an empty editable combo box. Some combo box versions
// (Wine's) ignore CB_SETCUEBANNER; the box's own edit field shows the text
// on every version.
void SetComboCue(Control& combo, std::u16string_view text) {
    combo.SetCueBanner(text);
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the size is filled in beforehand.
    info.cbSize = sizeof info;
    if (!::GetComboBoxInfo(combo.Hwnd(), &info) || !info.hwndItem) return;
    // Kept in a local so that the pointer stays valid during the call; SendMessage returns after
    // the edit field has handled it. TRUE keeps the cue visible while the empty field has the
    // focus.
    const std::wstring wide = ToWide(text);
    ::SendMessageW(info.hwndItem, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
}

// Adds bits to the style the window already has, so the control must have been created before.
void AddStyle(const Control& control, LONG_PTR style) {
    ::SetWindowLongPtrW(control.Hwnd(), GWL_STYLE, ::GetWindowLongPtrW(control.Hwnd(), GWL_STYLE) | style);
}

}  // namespace

// An empty password means that none was given. With a password the test stops there and the file
// is not consulted, so a wrong password is not noticed here.
void RefuseChangesWhileLocked(const std::u16string& masterPassword) {
    if (masterPassword.empty() && SettingsManager().IsEncrypted()) {
        throw AppError(std::u16string(kEncryptedWithoutPasswordMessage));
    }
}

// The order matters: the window comes before its controls, and the layout runs once every
// placement is set. UseEncryptionClick is called by hand to bring the plug-in combo in line with
// the unticked check box, as no click has happened yet.
TAddCard::TAddCard(HWND owner, std::u16string masterPassword) : masterPassword_(std::move(masterPassword)) {
    CreateForm(owner, u"New session", kClientSize, FontSpec{L"Segoe UI", 14, false});
    BuildControls();
    UseEncryptionClick();
    Relayout();
}

TAddCard::~TAddCard() = default;

// Creation order is also the order in which rows of the same docking stack up, so a new row
// belongs at the place where it should appear, with its problem label right after it.
void TAddCard::BuildControls() {
    // The header: the picture is painted by the form left of the label.
    Label11 = &AddControl(ControlKind::StaticText, nullptr, u"New session");
    // The left margin clears the picture: 25 + 64 + 16 = 105.
    Label11->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, kHeaderHeight),
                                   Margins{kImage1.right + kImageRightMargin, 3, kRowRightMargin, 3}, true};
    Label11->SetFont(FontSpec{L"Segoe UI", 23, true});
    AddStyle(*Label11, SS_CENTERIMAGE);  // one line, centred vertically

    // Created in the order Tab walks them: connection kind, rows, buttons.
    Panel2 = &AddControl(ControlKind::Panel);
    Panel2->placement = Placement{Align::Left, Rect::FromSize(0, 0, kColumnWidth, 0), NoMargins(), false};
    rbDirect = &AddControl(ControlKind::RadioButton, Panel2, u"Direct");
    rbRepeater = &AddControl(ControlKind::RadioButton, Panel2, u"Repeater");
    for (Control* radio : {rbDirect, rbRepeater}) {
        radio->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, kEditHeight),
                                     Margins{kHeaderLeft, kRowGap, 4, kRowGap}, true};
    }
    // Matches the rows' starting state, host shown and the two repeater rows hidden. The click
    // handlers are attached further down, so nothing would switch the rows here.
    rbDirect->SetChecked(true);

    Panel1 = &AddControl(ControlKind::Panel);
    // Takes what the header, the button bar and the column of connection kinds leave over.
    Panel1->placement = Placement{Align::Client, Rect{}, NoMargins(), false};

    CustomName = &AddControl(ControlKind::Edit, Panel1);
    CustomName->placement = Row(kEditHeight);
    CustomName->SetHint(u"Enter a custom name for your session.");
    CustomName->SetCueBanner(u"Custom name");

    lblNameProblem = &AddProblemLabel();

    HostPort = &AddControl(ControlKind::Edit, Panel1);
    HostPort->placement = Row(kEditHeight);
    HostPort->SetHint(u"Enter the name or ip address of the server. /n Host[:port]");
    HostPort->SetCueBanner(u"Host[:port]");
    lblHostProblem = &AddProblemLabel();

    // In repeater mode these two take the host row's place, in this order.
    IDNumber = &AddControl(ControlKind::Edit, Panel1);
    IDNumber->placement = Row(kEditHeight);
    IDNumber->SetHint(u"sample ID:123456789");
    IDNumber->SetCueBanner(u"ID:number");
    IDNumber->SetVisible(false);
    lblIdProblem = &AddProblemLabel();

    RepeaterPort = &AddControl(ControlKind::Edit, Panel1);
    RepeaterPort->placement = Row(kEditHeight);
    RepeaterPort->SetHint(u"Enter the name or ip address of the repeater. /n Host[:port]");
    RepeaterPort->SetCueBanner(u"Repeater[:port]");
    RepeaterPort->SetVisible(false);
    lblRepeaterProblem = &AddProblemLabel();

    EncryptionRow = &AddControl(ControlKind::Panel, Panel1);
    EncryptionRow->placement = Row(kEditHeight);
    UseEncryption = &AddControl(ControlKind::CheckBox, EncryptionRow, u"Use encryption");
    UseEncryption->placement = LeftInRow(132);
    UseEncryption->SetHint(u"Use encryption");
    Encryptions = &AddControl(ControlKind::ComboEdit, EncryptionRow);
    Encryptions->placement = Placement{Align::Client, Rect{}, NoMargins(), false};
    SetComboCue(*Encryptions, u"Select the encryption plugin");
    // Our viewer's own encryption (TLS through VeNCrypt): with it the viewer
    // refuses any connection that is not encrypted. Other names are typed.
    Encryptions->AddItem(u"TLS");

    User = &AddControl(ControlKind::Edit, Panel1);
    User->placement = Row(kEditHeight);
    User->SetHint(u"Add a user naam if it's required by server.");
    User->SetCueBanner(u"Add a user naam if it's required by server.");
    lblUserProblem = &AddProblemLabel();

    Password = &AddControl(ControlKind::PasswordEdit, Panel1);
    // The wider bottom margin, 24 instead of 3, sets the account fields apart from the options
    // below.
    Password->placement = Row(kEditHeight, 24);
    Password->SetHint(u"VNC or User password");
    Password->SetCueBanner(u"VNC or User password");

    Encoders = &AddControl(ControlKind::ComboEdit, Panel1);
    Encoders->placement = Row(kEditHeight);
    for (std::u16string_view encoder : kEncoders) Encoders->AddItem(encoder);
    Encoders->SetHint(u"Select encoder");
    SetComboCue(*Encoders, u"Select an encoder");

    ViewOnly = &AddControl(ControlKind::CheckBox, Panel1, u"View only");
    ViewOnly->placement = Row(kCheckHeight);
    ViewOnly->SetHint(u"Disable mouse and keyboard");

    CursorRow = &AddControl(ControlKind::Panel, Panel1);
    CursorRow->placement = Row(kCheckHeight);
    CursorRow->SetHint(u"Select how the cursor is handled");
    rbLocalCursor = &AddControl(ControlKind::RadioButton, CursorRow, u"Track local");
    rbRemoteCursor = &AddControl(ControlKind::RadioButton, CursorRow, u"Draw remote");
    rbHideCursor = &AddControl(ControlKind::RadioButton, CursorRow, u"Don't show");
    for (Control* radio : {rbLocalCursor, rbRemoteCursor, rbHideCursor}) {
        radio->placement = LeftInRow(124);
        radio->SetHint(u"Select how the cursor is handled");
    }

    DisableClipboard = &AddControl(ControlKind::CheckBox, Panel1, u"Disable Clipboard");
    DisableClipboard->placement = Row(kCheckHeight);
    DisableClipboard->SetHint(u"Disable the clipboard");

    AlternativeKeybaord = &AddControl(ControlKind::CheckBox, Panel1, u"Alternative keyboard handling");
    AlternativeKeybaord->placement = Row(kCheckHeight);
    AlternativeKeybaord->SetHint(u"Some internation keyboards behave better with this option on.");

    CheckVncPort = &AddControl(ControlKind::CheckBox, Panel1, kCheckVncPortText);
    // Two lines of text in 2 * 21 - 6 = 36 pixels.
    CheckVncPort->placement = Row(2 * kCheckHeight - 6);
    AddStyle(*CheckVncPort, BS_MULTILINE);  // two lines: the row is narrower than the text
    CheckVncPort->SetHint(u"Without it, the card's light shows only the UDP alive check");
    // The default is read from EditorValues, so a changed default there reaches the dialog too.
    CheckVncPort->SetChecked(EditorValues{}.checkVncPort);  // a new session checks it

    StaticText1 = &AddControl(ControlKind::StaticText, Panel1, u"Notification shown on server");
    // No bottom margin, so that the caption stands close to the edit field it belongs to.
    StaticText1->placement = Row(19, 0);

    Notification = &AddControl(ControlKind::Edit, Panel1, kDefaultNotification);
    Notification->placement = Row(kEditHeight);

    NavPanel = &AddControl(ControlKind::Panel);
    NavPanel->placement = Placement{Align::Bottom, Rect::FromSize(0, 0, 0, 41), Margins{25, 3, 25, 8}, true};
    BackButton = &AddControl(ControlKind::PushButton, NavPanel, u"Cancel");
    // The button's 35 and its margins of 3 + 3 fill the bar's 41 exactly; change them together.
    BackButton->placement = Placement{Align::Left, Rect::FromSize(0, 0, 133, 35), Margins{0, 3, 0, 3}, true};
    BackButton->SetFont(FontSpec{L"Tahoma", 14, false});
    Save = &AddControl(ControlKind::PushButton, NavPanel, u"Save");
    Save->placement = Placement{Align::Right, Rect::FromSize(0, 0, 127, 35), Margins{0, 3, 0, 3}, true};
    Save->SetFont(FontSpec{L"Tahoma", 14, false});
    SetDefaultButton(Save);

    // Attached last, when every control the handlers reach through its pointer exists.
    rbDirect->onClick = [this] { rbDirectClick(); };
    rbRepeater->onClick = [this] { rbRepeaterClick(); };
    UseEncryption->onClick = [this] { UseEncryptionClick(); };
    BackButton->onClick = [this] { BackButtonClick(); };
    Save->onClick = [this] { SaveClick(); };
    // Each check reads its field when it runs, so it judges the text as it is after the latest
    // change.
    FollowTyping(*CustomName, *lblNameProblem, [this] { return SessionNameProblem(CustomName->Text()); });
    FollowTyping(*HostPort, *lblHostProblem,
                 [this] { return AddressProblem(HostPort->Text(), AddressKind::Server); });
    FollowTyping(*IDNumber, *lblIdProblem, [this] { return RepeaterIdProblem(IDNumber->Text()); });
    FollowTyping(*RepeaterPort, *lblRepeaterProblem,
                 [this] { return AddressProblem(RepeaterPort->Text(), AddressKind::Repeater); });
    FollowTyping(*User, *lblUserProblem, [this] { return UserNameProblem(User->Text()); });
}

// Call this straight after creating the field it explains, and after Panel1. Hidden, the label
// takes no room; with a top margin of 0 it sits close under its field. The height of 17 is a
// placeholder that ShowProblem replaces with the measured one.
Control& TAddCard::AddProblemLabel() {
    Control& label = AddControl(ControlKind::StaticText, Panel1);
    label.placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, 17),
                                Margins{kRowLeftMargin, 0, kRowRightMargin, kRowGap}, true};
    label.SetVisible(false);
    return label;
}

// Stays quiet until a Save has shown a reason, so a half-typed value draws no complaint. From then
// on each change runs the check again, and once it passes the label hides and the field is quiet
// until the next Save. The handler holds references to both controls, which therefore must live as
// long as it can be called.
void TAddCard::FollowTyping(Control& field, Control& label, std::function<std::optional<std::u16string>()> check) {
    field.onChange = [this, &field, &label, check = std::move(check)] {
        if (label.Visible()) ShowProblem(label, field, check());
    };
}

// Switches rows without clearing them: what was typed for the repeater is still there when the
// user switches back, and ReadControls still returns it.
void TAddCard::rbDirectClick() {
    HostPort->SetVisible(true);
    RepeaterPort->SetVisible(false);
    IDNumber->SetVisible(false);
    // A reason goes with its row; the next Save checks what is shown.
    ShowProblem(*lblIdProblem, *IDNumber, std::nullopt);
    ShowProblem(*lblRepeaterProblem, *RepeaterPort, std::nullopt);
}

void TAddCard::rbRepeaterClick() {
    HostPort->SetVisible(false);
    IDNumber->SetVisible(true);
    RepeaterPort->SetVisible(true);
    ShowProblem(*lblHostProblem, *HostPort, std::nullopt);
}

// Disabling leaves the combo's text alone, so the plug-in name survives unticking and is read
// along with the cleared flag.
void TAddCard::UseEncryptionClick() { Encryptions->SetEnabled(UseEncryption->Checked()); }

void TAddCard::BackButtonClick() { EndModal(ModalResult::Cancel); }

// A plain snapshot without any checks, hidden and disabled fields included. LoadFrom and SaveEdit
// both go through it, which makes their two records comparable field by field.
EditorValues TAddCard::ReadControls() const {
    EditorValues values;
    values.customName = CustomName->Text();
    values.hostPort = HostPort->Text();
    values.repeaterPort = RepeaterPort->Text();
    values.idNumber = IDNumber->Text();
    values.repeater = rbRepeater->Checked();
    values.encryptionPlugin = Encryptions->Text();
    values.useEncryption = UseEncryption->Checked();
    values.user = User->Text();
    values.password = Password->Text();
    values.encoder = Encoders->Text();
    values.viewOnly = ViewOnly->Checked();
    values.localCursor = rbLocalCursor->Checked();
    values.remoteCursor = rbRemoteCursor->Checked();
    values.hideCursor = rbHideCursor->Checked();
    values.disableClipboard = DisableClipboard->Checked();
    values.alternativeKeyboard = AlternativeKeybaord->Checked();
    values.checkVncPort = CheckVncPort->Checked();
    values.notification = Notification->Text();
    return values;
}

void TAddCard::WriteControls(const EditorValues& values) {
    CustomName->SetText(values.customName);
    HostPort->SetText(values.hostPort);
    RepeaterPort->SetText(values.repeaterPort);
    IDNumber->SetText(values.idNumber);
    rbRepeater->SetChecked(values.repeater);
    // Both buttons are set explicitly, so the result does not depend on which one was on before.
    rbDirect->SetChecked(!values.repeater);
    if (values.repeater) {
        rbRepeaterClick();
    } else {
        rbDirectClick();
    }
    Encryptions->SetText(values.encryptionPlugin);
    UseEncryption->SetChecked(values.useEncryption);
    UseEncryptionClick();
    User->SetText(values.user);
    Password->SetText(values.password);
    Encoders->SetText(values.encoder);
    ViewOnly->SetChecked(values.viewOnly);
    rbLocalCursor->SetChecked(values.localCursor);
    rbRemoteCursor->SetChecked(values.remoteCursor);
    rbHideCursor->SetChecked(values.hideCursor);
    DisableClipboard->SetChecked(values.disableClipboard);
    AlternativeKeybaord->SetChecked(values.alternativeKeyboard);
    CheckVncPort->SetChecked(values.checkVncPort);
    Notification->SetText(values.notification);
}

// Null leaves the dialog as an editor for a new session. The pointer is kept, not copied: SaveEdit
// writes the stored result through it.
void TAddCard::LoadFrom(SessionSettings* cardSettings) {
    if (!cardSettings) return;
    editedSettings_ = cardSettings;
    WriteControls(EditorFromSettings(*cardSettings));
    // FirstFocus also goes by this and starts at the address fields instead.
    CustomName->SetEnabled(false);  // a session's name cannot be changed
    // As the controls show it: a value they cannot show is no change of the user's.
    started_ = SettingsFromEditor(ReadControls());
}

// editedSettings_ stays null, so Save treats the copy as a new session; with the name left
// unchanged it asks before replacing the stored one.
void TAddCard::LoadCopy(const SessionSettings& copy) { WriteControls(EditorFromSettings(copy)); }

std::u16string TAddCard::GetSessionName() const { return CustomName->Text(); }

void TAddCard::ShowProblem(Control& label, const Control& field, const std::optional<std::u16string>& problem) {
    if (!problem) {
        // Nothing was shown, so no row has moved and the form needs no new height.
        if (!label.Visible()) return;
        label.SetVisible(false);
        FitHeightToRows();
        return;
    }
    // The text has to be in place before the measuring below.
    label.SetText(*problem);
    // Measured in the width of the row above it, so that a long message
    // wraps instead of being cut off.
    label.placement.design = Rect::FromSize(0, 0, 0, WrappedTextHeightAt96(label, field.Bounds().Width()));
    // Must precede FitHeightToRows, which skips hidden controls.
    label.SetVisible(true);
    // Needed on its own: FitHeightToRows leaves the form alone when its height already suits, yet
    // a reason that grew from one line to two still has to push the rows below it down.
    Relayout();
    FitHeightToRows();
}

// Adds up the visible rows from their design sizes, at 96 DPI. In direct mode without reasons they
// come to 410, in repeater mode to 441, and a reason 17 high adds 17 + 0 + 3 = 20.
void TAddCard::FitHeightToRows() {
    int rows = 0;
    for (const auto& control : Controls()) {
        const Placement& p = control->placement;
        // Direct children of Panel1 count; the controls inside EncryptionRow and CursorRow are
        // covered by their row's height.
        if (control->Parent() != Panel1 || !control->Visible() || p.align != Align::Top) continue;
        rows += p.design.Height() + (p.alignWithMargins ? p.margins.top + p.margins.bottom : 0);
    }
    const int height = std::max(kClientSize.height, DesignHeightOfAlignedControls() + rows);
    RECT client;
    ::GetClientRect(Hwnd(), &client);
    // The client rectangle is in device pixels and starts at 0, so its bottom is the current
    // height, to be compared with the scaled one. Equal heights cause no resize.
    if (client.bottom != Scale(height)) SetClientSizeAt96(Size{kClientSize.width, height});
}

void TAddCard::SaveClick() {
    const std::u16string typed = CustomName->Text();
    const EditorProblems problems = FindEditorProblems(ReadControls(), editedSettings_ != nullptr);
    struct Checked {
        Control* field;
        Control* label;
        // Refers into `problems`, which must therefore stay a named local that outlives the table.
        const std::optional<std::u16string>& problem;
    };
    // In the order of the rows on the form, so that the focus goes to the topmost wrong field.
    const Checked checked[] = {
        {CustomName, lblNameProblem, problems.name},
        {HostPort, lblHostProblem, problems.host},
        {IDNumber, lblIdProblem, problems.idNumber},
        {RepeaterPort, lblRepeaterProblem, problems.repeater},
        {User, lblUserProblem, problems.user},
    };
    Control* firstWrong = nullptr;
    for (const Checked& c : checked) {
        // Called for fields without a problem as well, which clears a reason left from an earlier
        // Save.
        ShowProblem(*c.label, *c.field, c.problem);
        if (c.problem && !firstWrong) firstWrong = c.field;
    }
    if (firstWrong) {
        ::SetFocus(firstWrong->Hwnd());
        return;
    }

    // The lock is tested here again even if the caller tested it before opening the dialog:
    // another copy of the program may have encrypted the file in the meantime.
    SettingsManager store;
    // Without the master password an encrypted file's sessions cannot be
    // read, and a plain section written among them would spoil the file.
    if (masterPassword_.empty() && store.IsEncrypted()) {
        throw AppError(std::u16string(kEncryptedWithoutPasswordMessage));
    }
    std::u16string section = typed;
    if (!editedSettings_) {
        // The file matches names without regard to case: "alpha" would
        // overwrite a stored "Alpha". Replace only when the user says so.
        if (const std::optional<std::u16string> stored = store.StoredSessionName(typed)) {
            if (!AskYesNo(Hwnd(), u"A session named \"" + *stored + u"\" already exists. Replace it?")) {
                ::SetFocus(CustomName->Hwnd());
                return;
            }
            // From here on the stored spelling counts: with "Alpha" in the file and "alpha" typed,
            // the section, the record's name and savedName_ all become "Alpha".
            section = *stored;
        }
    }
    if (editedSettings_) {
        if (!SaveEdit(section)) return;
    } else {
        // The assignment replaces the whole record, typed name included, so the name has to be set
        // after it.
        store.Settings() = SettingsFromEditor(ReadControls());
        store.Settings().name = section;
        store.SaveSession(section, masterPassword_);
    }
    // Reached only when the write did not throw, so a failed save leaves the name as it was and
    // the dialog open.
    savedName_ = section;
    EndModal(ModalResult::Ok);
}

// A three-way merge: started_ is what the user began with, `edited` what the controls show now,
// and the store holds what may have changed since. The first call reports conflicts instead of
// deciding them; the user's answer then picks the policy for a second call.
bool TAddCard::SaveEdit(const std::u16string& section) {
    using Outcome = SettingsManager::EditSave::Outcome;
    SettingsManager store;
    SessionSettings edited = SettingsFromEditor(ReadControls());
    SettingsManager::EditSave result =
        store.SaveSessionEdit(started_, edited, masterPassword_, SettingsManager::Conflicts::Report);
    if (result.outcome == Outcome::Conflict) {
        // Fields only, never their values: one of them may be a password.
        std::u16string fields;
        // Joins the labels with commas and puts none before the first.
        for (std::u16string_view key : result.conflicts) fields += (fields.empty() ? u"" : u", ") + FieldLabel(key);
        const bool keepEdited = AskYesNo(Hwnd(), u"Changed in another window of the program: " + fields +
                                                     u".\n\nKeep your values? No takes the ones saved there.");
        // The same two records again, with a policy that settles the conflicts. One answer covers
        // all the fields listed.
        result = store.SaveSessionEdit(started_, edited, masterPassword_,
                                       keepEdited ? SettingsManager::Conflicts::KeepEdited
                                                  : SettingsManager::Conflicts::TakeStored);
    }
    // Tested after the conflict branch, so that a session removed while the question was open is
    // noticed as well.
    if (result.outcome == Outcome::Removed) {
        // An edit never brings back a session removed elsewhere unasked.
        if (!AskYesNo(Hwnd(), u"The session \"" + edited.name +
                                  u"\" was removed in another window of the program. Save it as a new session?")) {
            // Nothing has been written and the caller's record is untouched; SaveClick leaves the
            // dialog open.
            return false;
        }
        store.Settings() = edited;
        store.SaveSession(section, masterPassword_);
        // Filled in by hand, because this path stores through SaveSession and the line after the
        // branch copies result.saved into the caller's record.
        result.saved = edited;
    }
    *editedSettings_ = result.saved;
    return true;
}

// Derived from the design rectangle on each call, so it follows the form's scale: at 150 % the top
// of 4 becomes 6 and the side of 64 becomes 96.
Rect TAddCard::Image1Bounds() const {
    return Rect::FromSize(Scale(kImage1.left), Scale(kImage1.top), Scale(kImage1.Width()), Scale(kImage1.Height()));
}

void TAddCard::PaintBackground(HDC dc, const RECT& client) {
    // The base goes first, or its background would cover the picture.
    Form::PaintBackground(dc, client);
    // Fetched at each paint, so a change of style shows with the next repaint.
    const Palette& palette = StyleManager::Instance().Active();
    const Rect image = Image1Bounds();
    DrawArtwork(dc, Artwork::EditorHeader, RECT{image.left, image.top, image.right, image.bottom},
                ArtworkColors{palette.text.Ref(), palette.accent.Ref(), palette.strike.Ref()});
}

// While a stored session is edited the name is disabled and cannot take the focus. The first
// visible address field gets it then: the host, or the ID in repeater mode.
HWND TAddCard::FirstFocus() const {
    if (CustomName->Enabled()) return CustomName->Hwnd();
    return HostPort->Visible() ? HostPort->Hwnd() : IDNumber->Hwnd();
}

LRESULT TAddCard::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CTLCOLORSTATIC: {
            // The base sets up the device context and supplies the background brush. It runs first
            // so that the error colour set below is the one that lasts; other static texts keep
            // the base's colours.
            const LRESULT brush = Form::OnMessage(message, wParam, lParam);
            const HWND control = reinterpret_cast<HWND>(lParam);
            if (control == lblNameProblem->Hwnd() || control == lblHostProblem->Hwnd() ||
                control == lblIdProblem->Hwnd() || control == lblRepeaterProblem->Hwnd() ||
                control == lblUserProblem->Hwnd()) {
                ::SetTextColor(reinterpret_cast<HDC>(wParam), StyleManager::Instance().Active().errorText.Ref());
            }
            return brush;
        }
        default:
            return Form::OnMessage(message, wParam, lParam);
    }
}
