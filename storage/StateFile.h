#pragma once

// The per-user state file, "state.ini" beside config.ini: what the program
// learns while it runs and keeps between its runs (which servers greeted
// lately), and the alive check's switch for all sessions. It is never the
// configuration file: config.ini changes only when the user changes
// something. Everything here may be lost without harm (a greeting is asked
// again), so a missing, unreadable or garbled file reads as empty, and a
// write that fails changes nothing and says nothing.

#include <functional>
#include <string>
#include <string_view>

#include "storage/IniDocument.h"

// "state.ini" in the folder of ConfigFilePath().
std::wstring StateFilePath();

// The file's entries; an empty document when there is none to read.
IniDocument ReadStateFile();

// Reads the file afresh, lets `change` edit it and replaces the file in one
// step, while holding the file's lock against the other copies of the
// program: two copies that change it at once lose neither change. False
// when it could not be written (the file is then as it was).
bool ChangeStateFile(const std::function<void(IniDocument&)>& change) noexcept;

// "Check the VNC port" for all sessions: [Settings] checkVncPort, on unless
// the file says 0.
bool ReadCheckVncPortForAll();
bool WriteCheckVncPortForAll(bool check);
