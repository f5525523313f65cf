#include "TurnTakingEditor.h"

#include <algorithm>

#include "common/AppError.h"
#include "common/WinString.h"
#include "storage/Settingsmanager.h"

namespace {

using Field = std::u16string SessionSettings::*;

std::vector<Field> FieldsOf(char16_t copy) {
    if (copy == u'A') return {&SessionSettings::host, &SessionSettings::user, &SessionSettings::notification,
                              &SessionSettings::encryptionPlugin};
    return {&SessionSettings::password, &SessionSettings::idNumber, &SessionSettings::repeater,
            &SessionSettings::encoder};
}

std::u16string ValueOfSave(char16_t copy, int save) {
    std::u16string value(1, copy);
    value += ToU16(std::to_wstring(save));
    return value;
}

// The parts one after the other (appended: GCC 12 warns wrongly about a
// chain of + on these strings).
std::u16string Joined(std::initializer_list<std::u16string_view> parts) {
    std::u16string text;
    for (std::u16string_view part : parts) text += part;
    return text;
}

}  // namespace

std::vector<std::pair<Field, std::u16string>> TurnTakingEditor::LastValues(char16_t copy, int saves) {
    const std::vector<Field> fields = FieldsOf(copy);
    std::vector<std::pair<Field, std::u16string>> values;
    // Save n edits field n % count.
    for (int save = std::max(1, saves - static_cast<int>(fields.size()) + 1); save <= saves; ++save) {
        values.emplace_back(fields[save % fields.size()], ValueOfSave(copy, save));
    }
    return values;
}

std::u16string TurnTakingEditor::Turn() {
    const std::u16string who =
        Joined({u"copy ", std::u16string_view(&copy_, 1), u", turn ", ToU16(std::to_wstring(saves_ + 1))});
    // What this copy saved so far must have outlived the other copy's save
    // since its last turn.
    SettingsManager reader;
    if (!reader.LoadSession(kSharedSession, u"")) return Joined({who, u": the session does not load"});
    for (const auto& [field, value] : LastValues(copy_, saves_)) {
        const std::u16string& held = reader.Settings().*field;
        if (held != value) return Joined({who, u": a field holds \"", held, u"\", not \"", value, u"\""});
    }
    if (started_) {
        // From what this copy read at its previous turn, before the other's save.
        const std::vector<Field> fields = FieldsOf(copy_);
        ++saves_;
        SessionSettings edited = *started_;
        edited.*fields[saves_ % fields.size()] = ValueOfSave(copy_, saves_);
        SettingsManager store;
        const SettingsManager::EditSave saved =
            store.SaveSessionEdit(*started_, edited, u"", SettingsManager::Conflicts::Report);
        if (saved.outcome != SettingsManager::EditSave::Outcome::Saved) return Joined({who, u": not saved"});
    }
    SettingsManager next;
    if (!next.LoadSession(kSharedSession, u"")) return Joined({who, u": the session does not load"});
    started_ = next.Settings();
    return {};
}
