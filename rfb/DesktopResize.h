#pragma once

// Asking the server to change the desktop's size (SetDesktopSize, where the
// server has ExtendedDesktopSize) and reading its answer.

#include <cstdint>
#include <string>
#include <vector>

#include "rfb/PseudoEncodings.h"

namespace rfb {

inline constexpr std::uint8_t kMessageSetDesktopSize = 251;

// ExtendedDesktopSize rectangles carry why the size changed in x and how a
// request of this client ended in y.
inline constexpr int kResizeReasonServer = 0;
inline constexpr int kResizeReasonThisClient = 1;
inline constexpr int kResizeReasonOtherClient = 2;

// SetDesktopSize for a width x height desktop. The screens keep their ids
// and flags: one screen (or none known) becomes the whole desktop; of
// several, those that still fit are kept as they are, the others are cut to
// the new size, and a desktop that lost all its screens gets the first one.
std::vector<Screen> LayoutForSize(const std::vector<Screen>& screens, int width, int height);
void AppendSetDesktopSize(std::vector<std::uint8_t>& out, int width, int height, const std::vector<Screen>& screens);

// Why the server refused a request, for the user ("" for status 0).
std::string DesktopSizeRefusal(int status);

}  // namespace rfb
