#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "import/ImportPlan.h"
#include "ui/Form.h"
#include "ui/Handles.h"

// The preview of an import: every session the file gave, with its address,
// what was understood and what was skipped and why, a check box each, and
// for a name the configuration file already holds the choice "Replace",
// "Keep both as <name> (2)" or "Skip"; then the file's lines that gave no
// session, with why. Nothing is written here: after OK the caller saves
// the rows that are to be saved (Rows(), targetName not empty).
class TImportPreview : public Form {
public:
    // stored: the configuration file's session names, as read before.
    TImportPreview(HWND owner, std::u16string fileName, ImportResult found, StoredNameLookup stored);
    ~TImportPreview() override;

    const std::vector<PlannedRow>& Rows() const { return rows_; }
    const std::vector<SkippedEntry>& SkippedLines() const { return skippedLines_; }
    HWND List() const { return list_.Get(); }

    // What the user does, as the controls do it: the list's check box of a
    // row, selecting a row, and the choice for the selected row.
    void SetRowChecked(std::size_t row, bool checked);
    void SelectRow(std::size_t row);
    void ChooseForSelectedRow(NameChoice choice);
    // The text the list shows in a cell.
    std::u16string CellText(std::size_t item, int column) const;

    Control* Summary = nullptr;
    Control* ListPanel = nullptr;
    Control* ChoicePanel = nullptr;
    Control* ChoiceLabel = nullptr;
    Control* Choice = nullptr;
    Control* ButtonPanel = nullptr;
    Control* ImportButton = nullptr;
    Control* CancelButton = nullptr;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void AfterLayout() override;
    HWND FirstFocus() const override { return list_.Get(); }

private:
    void CreateList();
    void FillList();
    LRESULT OnListNotify(const NMHDR& header);
    void RowCheckChanged(std::size_t row, bool checked);
    void ShowChoiceFor(int item);
    void ChoiceChange();
    void Refresh();

    std::u16string fileName_;
    std::vector<PlannedRow> rows_;
    std::vector<SkippedEntry> skippedLines_;
    StoredNameLookup stored_;
    UniqueWindow list_;
    bool filling_ = false;     // the list reports the check boxes it is given
    int choiceItem_ = -1;      // the row the choice box speaks for
    std::wstring cellBuffer_;  // the text handed to the list for one cell
};
