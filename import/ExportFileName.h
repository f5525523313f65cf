#pragma once

// The names of the files sessions are exported to, one file each, in one
// folder. Portable.

#include <string>
#include <vector>

// Each session's name made a safe file name with ".vnc" (SafeFileName: no
// separator, no reserved device name, at most 120 characters before the
// extension), in order. Names that would be the same file, in any letter
// case, are numbered "name (2).vnc", "name (3).vnc" ..., skipping numbers
// another name took already.
std::vector<std::u16string> VncFileNames(const std::vector<std::u16string>& sessionNames);
