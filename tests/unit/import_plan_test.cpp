/*
 * Checks how a batch of imported sessions gets the names it will be saved under, given the names
 * already stored. StoreHolding makes the stored names and Sessions the batch; PlanImport joins
 * them into rows, and Targets strips the rows to their names for comparing. Choices and check
 * marks are edited on the rows after planning, and RefreshTargets then works the names out again
 * from the same lookup.
 */
#include <gtest/gtest.h>

#include <map>

#include "common/Utf.h"
#include "import/ImportPlan.h"
#include "storage/CaseFold.h"

namespace {

// A file holding these sessions, found as the store finds them: in any
// letter case.
StoredNameLookup StoreHolding(std::vector<std::u16string> names) {
    // The lambda holds its own reference to the map, so the lookup stays usable after this
    // function returns. FoldedKey is applied both when filling and when searching, so the two
    // sides meet on one key, while the value keeps the original spelling.
    auto folded = std::make_shared<std::map<std::u16string, std::u16string>>();
    for (const std::u16string& name : names) (*folded)[FoldedKey(name)] = name;
    return [folded](std::u16string_view name) -> std::optional<std::u16string> {
        const auto found = folded->find(FoldedKey(name));
        if (found == folded->end()) return std::nullopt;
        return found->second;
    };
}

std::vector<ImportedSession> Sessions(std::vector<std::u16string> names) {
    std::vector<ImportedSession> sessions;
    for (std::u16string& name : names) {
        ImportedSession session;
        session.settings = ImportDefaults(std::move(name));
        session.settings.host = u"h";
        sessions.push_back(std::move(session));
    }
    return sessions;
}

std::vector<std::u16string> Targets(const std::vector<PlannedRow>& rows) {
    std::vector<std::u16string> targets;
    for (const PlannedRow& row : rows) targets.push_back(row.targetName);
    return targets;
}

}  // namespace

TEST(ImportPlan, NamesTheFileHoldsInAnyLetterCaseAreKeptBesideByDefault) {
    const StoredNameLookup stored = StoreHolding({u"Office", u"Office (2)", u"Lab"});
    std::vector<PlannedRow> rows = PlanImport(Sessions({u"OFFICE", u"lab", u"New", u"new"}), stored);
    EXPECT_EQ(rows[0].storedName, u"Office");
    EXPECT_EQ(rows[1].storedName, u"Lab");
    EXPECT_FALSE(rows[2].storedName.has_value());
    // OFFICE passes over (2) because the file has Office (2). The fourth row collides with New in
    // the row before it, so rows count against each other as well as against the file.
    EXPECT_EQ(Targets(rows), (std::vector<std::u16string>{u"OFFICE (3)", u"lab (2)", u"New", u"new (2)"}));
    EXPECT_EQ(ChoiceCaption(rows[0], NameChoice::KeepBoth), u"Keep both as OFFICE (3)");
    EXPECT_EQ(RowsToSave(rows), 4u);
}

TEST(ImportPlan, ChoicesAndChecksDecideTheTargets) {
    const StoredNameLookup stored = StoreHolding({u"Office", u"Lab"});
    const struct {
        const char* what;
        NameChoice first;
        NameChoice second;
        bool thirdChecked;
        std::vector<std::u16string> targets;
    } cases[] = {
        {"replace writes over the stored spelling", NameChoice::Replace, NameChoice::Skip, true,
         {u"Office", u"", u"office (2)"}},
        {"a second replace of one session is kept beside", NameChoice::Replace, NameChoice::Replace, true,
         {u"Office", u"Lab", u"office (2)"}},
        {"skip saves nothing", NameChoice::Skip, NameChoice::KeepBoth, false, {u"", u"LAB (2)", u""}},
    };
    for (const auto& c : cases) {
        std::vector<PlannedRow> rows = PlanImport(Sessions({u"office", u"LAB", u"office"}), stored);
        rows[0].choice = c.first;
        rows[1].choice = c.second;
        rows[2].checked = c.thirdChecked;
        // The third row asks to replace Office in each case, yet gets office (2) once the first
        // row has it, and an empty target when unchecked.
        rows[2].choice = NameChoice::Replace;
        RefreshTargets(rows, stored);
        EXPECT_EQ(Targets(rows), c.targets) << c.what;
    }
}

TEST(ImportPlan, NamesTheFileCannotHoldAreMadeUsable) {
    const StoredNameLookup stored = StoreHolding({});
    // Nothing is stored here, yet theme and ZeltoViewer get a number as if they were taken.
    std::vector<PlannedRow> rows = PlanImport(Sessions({u"a]b\tc", u"  ", u"theme", u"ZeltoViewer"}), stored);
    EXPECT_EQ(rows[0].session.settings.name, u"a)b c");
    EXPECT_FALSE(rows[0].session.skipped.empty());
    EXPECT_EQ(rows[1].session.settings.name, u"Session");
    EXPECT_EQ(Targets(rows), (std::vector<std::u16string>{u"a)b c", u"Session", u"theme (2)", u"ZeltoViewer (2)"}));
}
