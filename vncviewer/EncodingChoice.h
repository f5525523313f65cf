#pragma once

// The encodings the viewer asks for. Portable.

#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

// rfb::PreferredEncodings for the editor's encoder name, JPEG quality (0..9,
// or -1 for none: Tight then stays lossless), cursor choice and whether the
// clipboard is shared (the extended clipboard is asked for). "Raw" is no
// name of the editor's, but the viewer implements it: asked for, it goes
// first (for a fast local network, and for checks against a server).
std::vector<std::int32_t> EncodingsFor(const std::string& encoderName, int jpegQuality, bool cursorShape, bool clipboard);

}  // namespace viewer
