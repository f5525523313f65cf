/*
 * Converts between the editor's control state and a session's stored settings, and finds what is
 * wrong with typed values. SettingsFromEditor and EditorFromSettings mirror each other field by
 * field, so a new field has to go into both or it is lost on the way. The checks return a message
 * for the user or nothing, and FindEditorProblems decides which of them apply. Nothing is kept
 * between calls.
 */
#include "dashboard/SessionEditorFields.h"

#include <algorithm>

#include "storage/ConfigLayout.h"
#include "storage/IniDocument.h"

std::u16string TrimSessionName(std::u16string_view name) {
    // Only the end is cut: leading blanks stay, and a name of blanks alone becomes empty.
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] <= u' ') --end;
    return std::u16string(name.substr(0, end));
}

SessionSettings SettingsFromEditor(const EditorValues& values) {
    SessionSettings settings;
    settings.host = values.hostPort;
    settings.repeater = values.repeaterPort;
    settings.idNumber = values.idNumber;
    settings.useRepeater = values.repeater;
    settings.encryptionPlugin = values.encryptionPlugin;
    settings.useEncryption = values.useEncryption;
    settings.user = values.user;
    settings.password = values.password;
    settings.encoder = values.encoder;
    settings.viewOnly = values.viewOnly;
    // The first flag set wins, so local and hide together give 1. A stored 7 sets none of the
    // flags in EditorFromSettings and is therefore saved back as 0.
    settings.cursorType = values.localCursor ? 1 : values.remoteCursor ? 2 : values.hideCursor ? 3 : 0;
    settings.disableClipboard = values.disableClipboard;
    settings.alternativeKeybaord = values.alternativeKeyboard;
    settings.checkVncPort = values.checkVncPort;
    settings.notification = values.notification;
    settings.name = TrimSessionName(values.customName);
    return settings;
}

EditorValues EditorFromSettings(const SessionSettings& settings) {
    EditorValues values;
    values.customName = TrimSessionName(settings.name);
    values.hostPort = settings.host;
    values.repeaterPort = settings.repeater;
    values.idNumber = settings.idNumber;
    values.repeater = settings.useRepeater;
    values.encryptionPlugin = settings.encryptionPlugin;
    values.useEncryption = settings.useEncryption;
    values.user = settings.user;
    values.password = settings.password;
    values.encoder = settings.encoder;
    values.viewOnly = settings.viewOnly;
    values.localCursor = settings.cursorType == 1;
    values.remoteCursor = settings.cursorType == 2;
    values.hideCursor = settings.cursorType == 3;
    values.disableClipboard = settings.disableClipboard;
    values.alternativeKeyboard = settings.alternativeKeybaord;
    values.checkVncPort = settings.checkVncPort;
    values.notification = settings.notification;
    return values;
}

std::optional<std::u16string> SessionNameProblem(std::u16string_view name) {
    // The first check that fails gives the message: a lone tab is reported as a control character,
    // not as a blank name.
    if (name.empty()) return u"Enter a name for the session.";
    // A section header ends at "]" and a line at a line break: the file
    // would read such a name back as another one. Other control characters
    // are invisible in a name and trimmed at its ends by the file's reader.
    if (std::any_of(name.begin(), name.end(), [](char16_t c) { return c < u' '; })) {
        return u"A session name cannot contain line breaks, tabs or other control characters.";
    }
    if (name.find(u']') != std::u16string_view::npos) return u"A session name cannot contain \"]\".";
    // all_of is also true for an empty range, which is one reason the empty name is answered
    // before this.
    if (std::all_of(name.begin(), name.end(), IsIniBlank)) return u"A session name cannot consist of blanks only.";
    // The file matches section names without regard to case: "THEME" would
    // be the style section, "zeltoviewer" the password marker.
    if (IsReservedSectionName(name)) {
        std::u16string problem(1, u'"');  // appended to: GCC 12 warns falsely on literal + string
        // Quoted without its outer blanks, so the message shows the bare name rather than the text
        // as typed.
        problem.append(TrimIniBlanks(name));
        problem.append(u"\" is a name the program keeps its own settings under. Choose another name.");
        return problem;
    }
    return std::nullopt;
}

std::optional<std::u16string> RepeaterIdProblem(std::u16string_view id) {
    // Trimmed for the checks only: blanks alone count as no ID and " -5" is refused like "-5",
    // while SettingsFromEditor still stores the text as typed.
    if (TrimIniBlanks(id).empty()) return u"Enter the ID the repeater knows the server by.";
    if (ReadAsViewerOption(TrimIniBlanks(id))) return u"The ID cannot start with \"-\".";
    return std::nullopt;
}

std::optional<std::u16string> UserNameProblem(std::u16string_view user) {
    if (ReadAsViewerOption(TrimIniBlanks(user))) return u"The user name cannot start with \"-\".";
    return std::nullopt;
}

EditorProblems FindEditorProblems(const EditorValues& values, bool nameLocked) {
    EditorProblems problems;
    if (!nameLocked) {
        problems.name = SessionNameProblem(values.customName);
    } else if (values.customName.empty()) {
        // The name is empty here, so only the first check of SessionNameProblem can answer. The
        // stricter rules are not applied to a locked name, which the user could not correct.
        problems.name = SessionNameProblem(values.customName);
    }
    // The members of the other connection kind stay unset, so Any() does not hold up saving
    // because of a field that is not in use.
    if (values.repeater) {
        problems.idNumber = RepeaterIdProblem(values.idNumber);
        problems.repeater = AddressProblem(values.repeaterPort, AddressKind::Repeater);
    } else {
        problems.host = AddressProblem(values.hostPort, AddressKind::Server);
    }
    problems.user = UserNameProblem(values.user);
    return problems;
}

// The number is always appended and never read from the name: a copy of "Lab (2)" is first tried
// as "Lab (2) (2)". The loop has no upper limit, so `taken` must return false for some candidate.
std::u16string CopyName(std::u16string_view name, const std::function<bool(std::u16string_view)>& taken) {
    const std::u16string base = TrimSessionName(name);
    for (int n = 2;; ++n) {
        std::u16string candidate = base;  // appended to: GCC 12 warns falsely on base + u" ("
        candidate.append(u" (");
        // to_string yields plain digits here, so widening each character by a cast gives the right
        // UTF-16 text.
        for (char c : std::to_string(n)) candidate += static_cast<char16_t>(c);
        candidate += u')';
        if (!taken(candidate)) return candidate;
    }
}
