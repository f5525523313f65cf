/*
 * Shows the sessions an import would bring in and lets the user tick rows and settle name clashes,
 * changing only rows in memory. PlanImport makes rows_ once; each tick or choice is written into
 * its row and followed by Refresh, which works out the target names again and updates the summary,
 * button and choice box. The list asks for its texts as it draws, and CellText answers from rows_
 * followed by skippedLines_. A list index below rows_.size() is therefore a session and a higher
 * one a line without a session, so neither vector may change size or order after FillList.
 */
#include "dashboard/uImportPreview.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <string>

#include "common/WinString.h"
#include "import/SessionMapping.h"

namespace {

constexpr Size kClientSize{900, 540};
constexpr int kSideMargin = 16;
constexpr Size kButtonSize{150, 32};

struct Column {
    const wchar_t* title;
    int widthAt96;
};
// The position in this table is the column number that CellText switches on. The tooltip asks for
// columns 1, 3 and 4 by number, so moving a column means changing both places.
constexpr Column kColumns[] = {
    {L"Name", 160}, {L"Address", 175}, {L"Saved as", 160}, {L"Understood", 200}, {L"Skipped and why", 420},
};

// This order is also the item order of the choice box: ShowChoiceFor adds captions by it and
// ChoiceChange turns the picked index back into a value, so index 1 means KeepBoth.
constexpr NameChoice kChoices[] = {NameChoice::Replace, NameChoice::KeepBoth, NameChoice::Skip};

std::u16string Number(std::size_t n) {
    std::u16string text;
    for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
    return text;
}

// A repeater session is reached by its ID, so its host is left out: ID 1234 with repeater "rep"
// reads "ID 1234 via rep".
std::u16string AddressOf(const SessionSettings& settings) {
    if (settings.useRepeater) return u"ID " + settings.idNumber + u" via " + settings.repeater;
    return settings.host;
}

}  // namespace

TImportPreview::TImportPreview(HWND owner, std::u16string fileName, ImportResult found, StoredNameLookup stored)
    : fileName_(std::move(fileName)), skippedLines_(std::move(found.skipped)), stored_(std::move(stored)) {
    // Needs stored_, which the initializer list has already filled. Only found.skipped was moved
    // out there, so found.sessions is still whole here.
    rows_ = PlanImport(std::move(found.sessions), stored_);
    CreateForm(owner, u"Import sessions", kClientSize, FontSpec{L"Segoe UI", 14, false});

    Summary = &AddControl(ControlKind::StaticText);
    Summary->placement =
        Placement{Align::Top, Rect::FromSize(0, 0, 0, 40), Margins{kSideMargin, 12, kSideMargin, 4}, true};

    ButtonPanel = &AddControl(ControlKind::Panel);
    ButtonPanel->placement = Placement{Align::Bottom, Rect::FromSize(0, 0, 0, kButtonSize.height + 24), NoMargins(), false};
    CancelButton = &AddControl(ControlKind::PushButton, ButtonPanel, u"Cancel");
    ImportButton = &AddControl(ControlKind::PushButton, ButtonPanel, u"Import");
    for (Control* button : {CancelButton, ImportButton}) {
        button->placement = Placement{Align::Right, Rect::FromSize(0, 0, kButtonSize.width, kButtonSize.height),
                                      Margins{0, 12, kSideMargin, 12}, true};
    }
    SetDefaultButton(ImportButton);

    ChoicePanel = &AddControl(ControlKind::Panel);
    ChoicePanel->placement = Placement{Align::Bottom, Rect::FromSize(0, 0, 0, 34), NoMargins(), false};
    ChoiceLabel = &AddControl(ControlKind::StaticText, ChoicePanel, u"When the name exists:");
    ChoiceLabel->placement =
        Placement{Align::Left, Rect::FromSize(0, 0, 190, 0), Margins{kSideMargin, 10, 4, 4}, true};
    Choice = &AddControl(ControlKind::ComboList, ChoicePanel);
    Choice->placement = Placement{Align::Left, Rect::FromSize(0, 0, 320, 25), Margins{4, 6, 4, 4}, true};
    Choice->SetHint(u"What to do with the selected session, whose name the file already holds");

    ListPanel = &AddControl(ControlKind::Panel);
    ListPanel->placement = Placement{Align::Client, Rect{}, Margins{kSideMargin, 4, kSideMargin, 4}, true};

    ImportButton->onClick = [this] { EndModal(ModalResult::Ok); };
    CancelButton->onClick = [this] { EndModal(ModalResult::Cancel); };
    Choice->onChange = [this] { ChoiceChange(); };

    // The order matters: the list needs ListPanel's window as its parent, FillList needs the
    // columns and rows, and Relayout gives the list its size, since it is created with none.
    CreateList();
    FillList();
    Relayout();
    Refresh();
    // Comes after Refresh so that the target names are worked out before the selection's
    // notification fills the choice box with captions that use them.
    if (!rows_.empty()) SelectRow(0);
}

TImportPreview::~TImportPreview() = default;

void TImportPreview::CreateList() {
    // Single selection, because the choice box speaks for one row. LVS_SHOWSELALWAYS keeps that
    // row marked while the focus is in the choice box.
    list_.Reset(::CreateWindowExW(0, WC_LISTVIEWW, L"",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS |
                                      LVS_SINGLESEL,
                                  0, 0, 0, 0, ListPanel->Hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr));
    HWND list = list_.Get();
    // Extended styles can't be passed as window styles at creation. With check boxes on, the list
    // uses state image 1 for an empty box and 2 for a ticked one; LVS_EX_INFOTIP makes it ask for
    // the tooltip text.
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    ::SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(FontSpec{L"Segoe UI", 14, false})), TRUE);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(kColumns[i].title);
        column.cx = Scale(kColumns[i].widthAt96);
        ListView_InsertColumn(list, i, &column);
    }
}

// With 3 sessions and 2 skipped lines this adds 5 items: 0 to 2 ticked, 3 and 4 without a box. The
// ticks are not read from the rows, so list and rows agree only while PlanImport hands out its
// rows checked.
void TImportPreview::FillList() {
    HWND list = list_.Get();
    // While this is set, OnListNotify lets every box change through and reports none. Without it
    // the LVN_ITEMCHANGING case would refuse to take the box away from the skipped lines.
    filling_ = true;
    const std::size_t count = rows_.size() + skippedLines_.size();
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // Only reserves room for the items; each one must still be inserted below.
    ListView_SetItemCount(list, static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = LPSTR_TEXTCALLBACKW;  // the texts come from the rows when shown
        ListView_InsertItem(list, &item);
        // A session's box is ticked; a line that gave none has no box.
        ListView_SetItemState(list, static_cast<int>(i), INDEXTOSTATEIMAGEMASK(i < rows_.size() ? 2 : 0),
                              LVIS_STATEIMAGEMASK);
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    filling_ = false;
}

std::u16string TImportPreview::CellText(std::size_t item, int column) const {
    if (item < rows_.size()) {
        const PlannedRow& row = rows_[item];
        switch (column) {
            case 0: return row.session.settings.name;
            case 1: return AddressOf(row.session.settings);
            case 2: return SavedAsText(row);
            case 3: return JoinNotes(row.session.understood);
            case 4: {
                std::u16string skipped;
                // An empty text so far marks the first note, so notes a and b become "a; b" with
                // no separator in front.
                for (const std::u16string& note : row.session.skipped) skipped += (skipped.empty() ? u"" : u"; ") + note;
                return skipped;
            }
            default: return {};
        }
    }
    // Can't wrap, because item is at least rows_.size() here. With 3 sessions, item 4 is
    // skippedLines_[1]; an index past both vectors gives an empty text.
    const std::size_t index = item - rows_.size();
    if (index >= skippedLines_.size()) return {};
    const SkippedEntry& entry = skippedLines_[index];
    switch (column) {
        // An entry without a positive line number speaks for the file as a whole.
        case 0: return entry.line > 0 ? u"Line " + Number(static_cast<std::size_t>(entry.line)) : u"The file";
        case 2: return u"Not imported";
        case 4: return entry.reason;
        default: return {};
    }
}

LRESULT TImportPreview::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const NMHDR& header = *reinterpret_cast<const NMHDR*>(lParam);
        // While CreateWindowExW is still running list_ is empty, so notifications sent that early
        // go to the base class.
        if (header.hwndFrom == list_.Get()) return OnListNotify(header);
    }
    return Form::OnMessage(message, wParam, lParam);
}

LRESULT TImportPreview::OnListNotify(const NMHDR& header) {
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
            if (info.item.mask & LVIF_TEXT) {
                // The list reads the text after this handler has returned, so it must live in a
                // member, not a local. The next cell asked for overwrites it.
                cellBuffer_ = ToWide(CellText(static_cast<std::size_t>(info.item.iItem), info.item.iSubItem));
                info.item.pszText = cellBuffer_.data();
            }
            return 0;
        }
        case LVN_GETINFOTIPW: {
            // Whole notes of a row, which its narrow cells cut.
            auto& tip = const_cast<NMLVGETINFOTIPW&>(reinterpret_cast<const NMLVGETINFOTIPW&>(header));
            const auto item = static_cast<std::size_t>(tip.iItem);
            // Starts with the address and adds a line for each column that has text. A line
            // without a session has neither address nor understood notes, so its tip is just
            // "Skipped: " and the reason.
            std::u16string text = CellText(item, 1);
            for (const auto& [label, column] : {std::pair{u"Understood: ", 3}, std::pair{u"Skipped: ", 4}}) {
                const std::u16string cell = CellText(item, column);
                if (cell.empty()) continue;
                if (!text.empty()) text += u'\n';
                text.append(label).append(cell);
            }
            const std::wstring wide = ToWide(text);
            // Copies at most cchTextMax - 1 characters and ends them with a null, so long notes
            // are cut to the list's buffer.
            if (tip.pszText && tip.cchTextMax > 0) ::lstrcpynW(tip.pszText, wide.c_str(), tip.cchTextMax);
            return 0;
        }
        case LVN_ITEMCHANGING: {
            // The lines that gave no session keep having no box.
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            // The exclusive or leaves the bits that differ and the mask keeps those of the box, so
            // a change of selection or focus alone doesn't count.
            const bool boxChanges = (change.uChanged & LVIF_STATE) &&
                                    ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK);
            // TRUE refuses the change, FALSE lets it happen.
            return boxChanges && !filling_ && static_cast<std::size_t>(change.iItem) >= rows_.size() ? TRUE : FALSE;
        }
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            // A negative index names no single row, and the casts below would turn it into a huge
            // one.
            if (filling_ || change.iItem < 0 || !(change.uChanged & LVIF_STATE)) return 0;
            const auto item = static_cast<std::size_t>(change.iItem);
            if (((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) && item < rows_.size()) {
                // The state image index sits in bits 12 to 15: 0x2000 shifted gives 2, ticked, and
                // 0x1000 gives 1, not ticked.
                RowCheckChanged(item, ((change.uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2);
            }
            // Reacts only to a row gaining the selection. When the selection moves, the row losing
            // it reports too and must not take over the choice box.
            if ((change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED)) ShowChoiceFor(change.iItem);
            return 0;
        }
        default: return 0;
    }
}

void TImportPreview::RowCheckChanged(std::size_t row, bool checked) {
    if (rows_[row].checked == checked) return;
    rows_[row].checked = checked;
    Refresh();
}

void TImportPreview::SetRowChecked(std::size_t row, bool checked) {
    // Goes through the list instead of writing the row: the notification that follows ends in
    // RowCheckChanged, which keeps box and row in step.
    ListView_SetCheckState(list_.Get(), static_cast<UINT>(row), checked ? TRUE : FALSE);
}

void TImportPreview::SelectRow(std::size_t row) {
    ListView_SetItemState(list_.Get(), static_cast<int>(row), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list_.Get(), static_cast<int>(row), FALSE);
}

void TImportPreview::ShowChoiceFor(int item) {
    // Kept even when there is nothing to choose, so that Refresh can repeat this call for the same
    // item.
    choiceItem_ = item;
    ::SendMessageW(Choice->Hwnd(), CB_RESETCONTENT, 0, 0);
    // Only a session whose name is already stored has a choice. The bounds check comes first
    // because the item may be a line without a session.
    const bool offered = item >= 0 && static_cast<std::size_t>(item) < rows_.size() && rows_[item].storedName;
    if (offered) {
        const PlannedRow& row = rows_[item];
        for (NameChoice choice : kChoices) Choice->AddItem(ChoiceCaption(row, choice));
        // The text must equal one of the captions just added, since ChoiceChange reads the
        // selection back by index.
        Choice->SetText(ChoiceCaption(row, row.choice));
    }
    Choice->SetEnabled(offered);
}

void TImportPreview::ChooseForSelectedRow(NameChoice choice) {
    if (choiceItem_ < 0 || static_cast<std::size_t>(choiceItem_) >= rows_.size()) return;
    Choice->SetText(ChoiceCaption(rows_[choiceItem_], choice));
    // Runs the handler directly, so the row is updated whether or not setting the text reports a
    // change.
    ChoiceChange();
}

void TImportPreview::ChoiceChange() {
    if (choiceItem_ < 0 || static_cast<std::size_t>(choiceItem_) >= rows_.size()) return;
    const LRESULT picked = ::SendMessageW(Choice->Hwnd(), CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, as in a box emptied for a row without a
    // clash; the row then keeps its choice.
    if (picked < 0 || picked >= static_cast<LRESULT>(std::size(kChoices))) return;
    rows_[choiceItem_].choice = kChoices[picked];
    Refresh();
}

void TImportPreview::Refresh() {
    // Must come first: the count of rows to save and the captions depend on the targets, and one
    // row's tick or choice can change another row's target.
    RefreshTargets(rows_, stored_);
    const std::size_t toSave = RowsToSave(rows_);
    std::u16string summary = fileName_ + u": " + Number(rows_.size()) +
                             (rows_.size() == 1 ? u" session found" : u" sessions found");
    if (!skippedLines_.empty()) {
        summary += u", " + Number(skippedLines_.size()) +
                   (skippedLines_.size() == 1 ? u" line or row gave none (listed last)" : u" lines or rows gave none (listed last)");
    }
    summary += u". Nothing is saved until you press Import.";
    Summary->SetText(summary);
    ImportButton->SetText(toSave == 1 ? u"Import 1 session" : u"Import " + Number(toSave) + u" sessions");
    ImportButton->SetEnabled(toSave > 0);
    if (choiceItem_ >= 0) {
        // "Keep both as" may name another number now.
        const int item = choiceItem_;
        ShowChoiceFor(item);
    }
    ::InvalidateRect(list_.Get(), nullptr, FALSE);
}

void TImportPreview::AfterLayout() {
    // A layout can run before CreateList has made the list. The list is a plain child window, not
    // a Control, so it is sized here to fill its panel.
    if (!list_) return;
    RECT client{};
    ::GetClientRect(ListPanel->Hwnd(), &client);
    ::MoveWindow(list_.Get(), 0, 0, client.right, client.bottom, TRUE);
}
