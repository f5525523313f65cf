#pragma once

// Shared steps of the parsers: mapping a source's values onto the
// program's settings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The encoder name the session editor offers for an encoding as viewers
// write it ("ZRLE", "tight", or RFB's number such as 16); nothing for an
// encoding our viewer does not offer (raw, RRE, CoRRE, Ultra ...).
std::optional<std::u16string> EditorEncoderName(std::u16string_view encoding);

// "a, b and c"-style list as one note: "a, b, c".
std::u16string JoinNotes(const std::vector<std::u16string>& items);
