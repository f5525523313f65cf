#pragma once

// What an import will do with each session it found, as the preview shows
// it and the user changes it: taken or not, and for a name the file already
// holds (in any letter case) whether it replaces that session, is kept
// beside it under the next free "<name> (n)", or is skipped.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/ImportedSession.h"

enum class NameChoice { Replace, KeepBoth, Skip };

struct PlannedRow {
    ImportedSession session;
    bool checked = true;
    // The stored session of the same name, spelled as stored; nothing when
    // the name is free.
    std::optional<std::u16string> storedName;
    NameChoice choice = NameChoice::KeepBoth;
    // The name the session is saved under as things stand; empty when the
    // row will not be saved (unchecked, or skipped).
    std::u16string targetName;
    // "<name> (n)": what "Keep both" would name it.
    std::u16string keepBothName;
};

// Gives the stored session a name would write over, spelled as stored, or
// nothing (SettingsManager::StoredSessionName).
using StoredNameLookup = std::function<std::optional<std::u16string>(std::u16string_view name)>;

// A session name the file can hold: characters below 32 become blanks, "]"
// becomes ")", blanks around it go; an empty result becomes "Session".
std::u16string UsableSessionName(std::u16string_view name);

// The rows of a preview, every one checked; a name the file holds is kept
// beside the stored session unless the user chooses otherwise.
std::vector<PlannedRow> PlanImport(std::vector<ImportedSession> sessions, const StoredNameLookup& stored);

// Works out every row's target and "Keep both" names again, in order, after
// a check or a choice changed: a name is free when neither the file nor an
// earlier row takes it; a second row replacing the same stored session is
// kept beside it instead.
void RefreshTargets(std::vector<PlannedRow>& rows, const StoredNameLookup& stored);

// The caption of a choice as the preview offers it.
std::u16string ChoiceCaption(const PlannedRow& row, NameChoice choice);

// What the preview's "Saved as" column says of a row: the name it is saved
// under, "Replaces <stored>", "Skipped: <stored> exists" or "Not imported".
std::u16string SavedAsText(const PlannedRow& row);

// The line the dashboard shows after an import: "12 sessions imported."
std::u16string ImportedNotice(std::size_t count);

// How many rows will be saved.
std::size_t RowsToSave(const std::vector<PlannedRow>& rows);
