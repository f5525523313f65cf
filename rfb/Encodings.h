#pragma once

// Encoding numbers and the list of encodings the viewer asks for.

#include <cstdint>
#include <string_view>
#include <vector>

namespace rfb {

namespace encoding {
inline constexpr std::int32_t kRaw = 0;
inline constexpr std::int32_t kCopyRect = 1;
inline constexpr std::int32_t kRre = 2;
inline constexpr std::int32_t kHextile = 5;
inline constexpr std::int32_t kZlib = 6;
inline constexpr std::int32_t kTight = 7;
inline constexpr std::int32_t kZrle = 16;
inline constexpr std::int32_t kZywrle = 17;

inline constexpr std::int32_t kDesktopSize = -223;
inline constexpr std::int32_t kLastRect = -224;
inline constexpr std::int32_t kCursor = -239;
inline constexpr std::int32_t kXCursor = -240;
inline constexpr std::int32_t kExtendedDesktopSize = -308;
inline constexpr std::int32_t kFence = -312;
inline constexpr std::int32_t kContinuousUpdates = -313;
inline constexpr std::int32_t kExtendedClipboard = static_cast<std::int32_t>(0xC0A1E5CEu);
// Levels 0..9 are these numbers plus the level.
inline constexpr std::int32_t kCompressLevel0 = -256;
inline constexpr std::int32_t kQualityLevel0 = -32;
}  // namespace encoding

struct EncodingPreferences {
    // The editor's encoder name (case does not matter): "Hextile", "Zlib",
    // "Tight", "Zrle" or "Zywrle" ask for that encoding first; "Auto", the
    // stored default "video" and every other name ask for Tight, then ZRLE.
    std::string_view encoderName = "Auto";
    int compressLevel = 2;  // 0..9; other values send no level
    int jpegQuality = 8;    // 0..9; other values send no level, so no JPEG
    bool cursorShape = true;  // the server sends the cursor's shape for local drawing
    bool extendedClipboard = true;  // UTF-8 clipboard text where the server has it
    // Continuous updates and fences where the server has them (the session
    // then stops asking for each update); off for tests that count requests.
    bool continuousUpdates = false;
};

// The encodings for SetEncodings, most preferred first: the chosen encoding,
// the other implemented ones, then the pseudo-encodings.
std::vector<std::int32_t> PreferredEncodings(const EncodingPreferences& preferences);

// Whether the decoders of this core handle `number` as a rectangle encoding.
bool IsImplementedEncoding(std::int32_t number);

}  // namespace rfb
