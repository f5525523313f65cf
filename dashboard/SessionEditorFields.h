#pragma once

// What the session editor's controls hold, and how it maps to a session's
// stored settings and back. Portable: the dialog reads its controls into an
// EditorValues, and writes one back into them; everything between is here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/ServerAddress.h"
#include "storage/SessionSettings.h"

// The alive check's greeting switch, in the session editor and the side panel.
inline constexpr std::u16string_view kCheckVncPortText =
    u"Check the VNC port (some servers count each check as a failed login)";

// The notification text a new session starts with.
inline constexpr std::u16string_view kDefaultNotification = u"Notification";

// The state of the editor's controls: texts as typed, check boxes and radio
// buttons as checked.
struct EditorValues {
    std::u16string customName;
    std::u16string hostPort;
    std::u16string repeaterPort;
    std::u16string idNumber;
    bool repeater = false;  // rbRepeater checked; rbDirect otherwise
    std::u16string encryptionPlugin;
    bool useEncryption = false;
    std::u16string user;
    std::u16string password;
    std::u16string encoder;
    bool viewOnly = false;
    bool localCursor = false;
    bool remoteCursor = false;
    bool hideCursor = false;
    bool disableClipboard = false;
    bool alternativeKeyboard = false;
    bool checkVncPort = true;
    std::u16string notification;

    bool operator==(const EditorValues&) const = default;
};

// The name without its trailing characters of code 32 or below (blanks and
// control characters).
std::u16string TrimSessionName(std::u16string_view name);

// The record Save stores: every field taken whichever connection kind is
// chosen, texts as typed, the name trimmed. The cursor is 1 for "Track
// local", else 2 for "Draw remote", else 3 for "Don't show", else 0.
SessionSettings SettingsFromEditor(const EditorValues& values);

// The controls' state for a stored session: the name trimmed, cursor values
// other than 1, 2 and 3 check no cursor button.
EditorValues EditorFromSettings(const SessionSettings& settings);

// Why a typed session name cannot name a section of the configuration file,
// or nothing when it can. An empty name is one: a session needs a name.
std::optional<std::u16string> SessionNameProblem(std::u16string_view name);

// The server and the repeater are checked by AddressProblem (the one
// reading of an address the viewer shares).

// Why a repeater ID cannot be used, or nothing when it can: it must not be
// empty, nor start with "-" (a viewer would read it as one of its options).
std::optional<std::u16string> RepeaterIdProblem(std::u16string_view id);

// Why a user name cannot be handed to the viewer, or nothing when it can:
// it must not start with "-". An empty one is no user name.
std::optional<std::u16string> UserNameProblem(std::u16string_view user);

// What keeps the editor from saving, field by field. Only the fields of the
// chosen connection kind are checked: the hidden ones are stored as typed.
struct EditorProblems {
    std::optional<std::u16string> name;
    std::optional<std::u16string> host;
    std::optional<std::u16string> idNumber;
    std::optional<std::u16string> repeater;
    std::optional<std::u16string> user;

    bool Any() const { return name || host || idNumber || repeater || user; }
    bool operator==(const EditorProblems&) const = default;
};
// nameLocked: a stored session's name, which comes from the file and cannot
// be changed; only an empty one is refused.
EditorProblems FindEditorProblems(const EditorValues& values, bool nameLocked);

// The name of a copy of a session: "<name> (2)", or the first of "(3)",
// "(4)" ... that `taken` says is free.
std::u16string CopyName(std::u16string_view name, const std::function<bool(std::u16string_view)>& taken);
