/*
 * Decides the name each imported session is saved under. PlanImport cleans the names and builds
 * the rows, then RefreshTargets works out the targets in row order, since a row's result depends
 * on the names earlier rows took. The captions, texts and count read what RefreshTargets left in
 * the rows, so it must run again after a check or choice changes.
 */
#include "import/ImportPlan.h"

#include <string>
#include <unordered_set>

#include "dashboard/SessionEditorFields.h"
#include "import/ImportText.h"
#include "storage/CaseFold.h"
#include "storage/ConfigLayout.h"
#include "storage/IniDocument.h"

std::u16string UsableSessionName(std::u16string_view name) {
    std::u16string usable;
    usable.reserve(name.size());
    for (char16_t c : name) usable += c < u' ' ? u' ' : c == u']' ? u')' : c;
    // Trimming follows the replacement, so a control character at either end, by now a blank, goes
    // too: a tab followed by "A]" gives "A)".
    usable = std::u16string(TrimIniBlanks(usable));
    return usable.empty() ? std::u16string(u"Session") : usable;
}

std::vector<PlannedRow> PlanImport(std::vector<ImportedSession> sessions, const StoredNameLookup& stored) {
    std::vector<PlannedRow> rows;
    rows.reserve(sessions.size());
    for (ImportedSession& session : sessions) {
        const std::u16string usable = UsableSessionName(session.settings.name);
        if (usable != session.settings.name) {
            // The note is added before the session is moved into its row; afterwards the source is
            // no longer usable.
            session.skipped.push_back(u"name: changed to \"" + usable + u"\", which the file can hold");
            session.settings.name = usable;
        }
        PlannedRow row;
        row.session = std::move(session);
        rows.push_back(std::move(row));
    }
    RefreshTargets(rows, stored);
    return rows;
}

void RefreshTargets(std::vector<PlannedRow>& rows, const StoredNameLookup& stored) {
    std::unordered_set<std::u16string> takenByRows;  // folded names earlier rows save under
    std::unordered_set<std::u16string> replaced;     // folded stored names an earlier row replaces
    // Holds the sets by reference, so it sees each name as soon as an earlier row takes it.
    const auto taken = [&](std::u16string_view candidate) {
        return IsReservedSectionName(candidate) || stored(candidate).has_value() ||
               takenByRows.count(FoldedKey(TrimIniBlanks(candidate))) > 0;
    };
    for (PlannedRow& row : rows) {
        const std::u16string& name = row.session.settings.name;
        // A reserved name has no stored session to replace, yet it counts as a clash, so such a
        // row is saved under its copy name.
        row.storedName = IsReservedSectionName(name) ? std::optional<std::u16string>() : stored(name);
        const bool clash = taken(name);
        row.keepBothName = clash ? CopyName(name, taken) : name;
        row.targetName.clear();
        if (!row.checked) continue;
        if (!clash) {
            row.targetName = name;
        } else if (row.storedName && row.choice == NameChoice::Replace &&
                   !takenByRows.count(FoldedKey(*row.storedName)) && replaced.insert(FoldedKey(*row.storedName)).second) {
            row.targetName = *row.storedName;
        } else if (row.choice != NameChoice::Skip || !row.storedName) {
            row.targetName = row.keepBothName;
        }
        // Unchecked and skipped rows do not get here with a target, so they leave their names free
        // for later rows.
        if (!row.targetName.empty()) takenByRows.insert(FoldedKey(TrimIniBlanks(row.targetName)));
    }
}

std::u16string ChoiceCaption(const PlannedRow& row, NameChoice choice) {
    switch (choice) {
        case NameChoice::Replace: return u"Replace";
        case NameChoice::KeepBoth: return u"Keep both as " + row.keepBothName;
        case NameChoice::Skip: return u"Skip";
    }
    return {};
}

std::size_t RowsToSave(const std::vector<PlannedRow>& rows) {
    std::size_t count = 0;
    for (const PlannedRow& row : rows) count += row.targetName.empty() ? 0 : 1;
    return count;
}

std::u16string SavedAsText(const PlannedRow& row) {
    if (!row.checked) return u"Not imported";
    if (row.targetName.empty()) return u"Skipped: " + row.storedName.value_or(row.session.settings.name) + u" exists";
    if (row.storedName && row.targetName == *row.storedName) return u"Replaces " + *row.storedName;
    return row.targetName;
}

std::u16string ImportedNotice(std::size_t count) {
    std::u16string text;
    // Decimal digits are ASCII, so each char widens to the same UTF-16 unit.
    for (char c : std::to_string(count)) text += static_cast<char16_t>(c);
    return text + (count == 1 ? u" session imported." : u" sessions imported.");
}
