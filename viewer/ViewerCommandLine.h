#pragma once

// The viewer's command line and window class name for one session.
// Portable, so every piece is table-tested natively; the launch only hands
// the result to CreateProcessW.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/SessionSettings.h"

// The window class name the viewer is told to register ("-classname") and
// the name the manager searches for: "vnc_" followed by the session name in
// which every UTF-16 code unit that cannot stand inside one command-line
// word - code 32 or less, '"', and '%' itself - is written as '%' and two
// uppercase hex digits of the code unit (a blank becomes "%20", '%' becomes
// "%25"). A name without such code units gives exactly "vnc_" + name. The
// result never needs quoting on a command line, and different names give
// different class names.
std::u16string ViewerClassName(std::u16string_view sessionName);

// One value as one command-line argument under the rules CommandLineToArgvW
// and the Microsoft C runtime read. A value without blank (space, tab) and
// without '"' is returned verbatim. An empty value is "" (an empty word: a
// viewer takes the word after an option as its value, and without it would
// take the next option). Any other value is enclosed in double quotes, each
// embedded '"' is preceded by a backslash, and backslashes are doubled where
// they precede a quote: an embedded one, or the closing one.
std::u16string QuoteArgument(std::u16string_view value);

// The full line that starts the viewer for a session, beginning with
// "vncviewer.exe" (found on the ordinary search path). In order:
//   " <host>"  or  " -proxy <repeater> <idNumber>" when useRepeater,
//   " -password <password>",
//   " -nostatus -directx -noborder -notoolbar -classname <ViewerClassName>",
//   " -viewOnly"            when viewOnly,
//   " -noremotecursor"      when cursorType is 3, " -nocursorshape" when 1,
//   " -encoding <encoder>"  when encoder is not empty,
//   " -user <user>"         when user is not empty,
//   " -disableclipboard"    when disableClipboard,
//   " -InfoMsg \"<notification>\"" when notification is not empty,
//   " -dsmplugin <encryptionPlugin>" when useEncryption,
//   " -JapKeyboard"         when alternativeKeybaord.
// Every value goes through QuoteArgument, so values without blanks or quotes
// appear verbatim and an empty value is an empty word ("-password \"\"
// -nostatus"). The host is written as it is stored: the viewer reads it as
// every address is read (ReadServerAddress). The notification is always enclosed in
// double quotes, with embedded quotes escaped as QuoteArgument does, so no
// notification text can add options of its own. sessionName is used instead
// of settings.name.
std::u16string BuildViewerCommandLine(const SessionSettings& settings, std::u16string_view sessionName);

// Which viewer the line is for, and how the password reaches it.
struct ViewerHandOver {
    // The viewer's file: the line begins with it in double quotes (the
    // launch gives the full path beside the program). Without it the line
    // begins with the bare "vncviewer.exe".
    std::optional<std::u16string> program;
    // Our own viewer never finds the password on the line: it reads it from
    // the inherited pipe `passwordPipe` names (" -passwordpipe <handle>"
    // where " -password <password>" would stand), and without a pipe (no
    // password stored) it is given none and asks when the server wants one.
    // Any other viewer gets the contract's " -password <password>".
    bool ownViewer = false;
    std::optional<std::uint64_t> passwordPipe;
};

// What starting a session's viewer takes: its command line and the window
// class the launch then searches for, the one the line names.
struct ViewerStart {
    std::u16string commandLine;
    std::u16string className;
};
ViewerStart ViewerStartFor(const SessionSettings& settings, std::u16string_view sessionName,
                           const ViewerHandOver& handOver = {});

// The first value of a stored session that a viewer would take for one of
// its options ("host", "repeater", "ID" or "user", starting with "-"), as
// the editor and the import refuse them; nothing when there is none. A file
// written before those checks, or by hand, may still hold one: the launch
// refuses it rather than hand it over.
std::optional<std::u16string_view> ValueReadAsOption(const SessionSettings& settings);
