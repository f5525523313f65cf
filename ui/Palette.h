#pragma once

// The colours of the program's visual styles, as data read through named
// fields. Portable: the Win32 side turns them into brushes and pens.

#include <cstdint>
#include <string_view>
#include <vector>

struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    // As a Windows COLORREF (0x00BBGGRR).
    constexpr std::uint32_t Ref() const { return r | (g << 8) | (std::uint32_t{b} << 16); }
    bool operator==(const Color&) const = default;
};

constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b}; }

// A blend of a toward b: amount 0 gives a, 255 gives b.
Color Mix(Color a, Color b, int amount);

// Legibility as WCAG 2 measures it: the ratio of the two colours' relative
// luminances (each plus 0.05), from 1 (equal) to 21 (black on white).
double ContrastRatio(Color a, Color b);
// Every text the program draws keeps at least this ratio to its background.
inline constexpr double kMinimumTextContrast = 4.5;
// The colour itself when it stands out from `against` by at least `minimum`;
// otherwise the nearest blend of it toward black or white (whichever goes
// further from `against`) that does. Used for text on a background, and for
// a background under a text colour that is fixed.
Color WithContrast(Color color, Color against, double minimum = kMinimumTextContrast);

struct Palette {
    std::u16string_view name;

    Color window;         // form background, page control body
    Color surface;        // the dashboard behind the cards
    Color text;
    Color mutedText;      // secondary text (host line, hints)
    Color accent;         // focus, selection, the active tab's mark
    Color accentText;     // text on the accent colour

    Color panel;          // the side panel that slides in
    Color panelText;

    Color card;           // a card and the new-session tile
    Color cardBorder;
    Color cardHover;

    Color tabStrip;       // behind the tabs
    Color tab;
    Color tabActive;
    Color tabText;
    Color tabActiveText;

    Color button;
    Color buttonHover;
    Color buttonPressed;
    Color buttonText;
    Color buttonBorder;

    Color edit;
    Color editText;
    Color editBorder;
    Color cueText;            // what an empty edit says it wants, on edit
    Color disabledText;       // a disabled control's text, on disabledBackground
    Color disabledBackground; // a disabled edit, and a disabled button's face
    Color errorText;          // a message about wrong input, on window

    Color online;         // pictures: server answered
    Color offline;        // pictures: server did not answer
    Color strike;         // the strike of negated pictures

    bool gradients = false;  // surfaces get a soft vertical gradient
};

// The six styles the program carries, in the order the style chooser lists
// them after the system style.
const std::vector<const Palette*>& CarriedStyles();
const Palette* FindCarriedStyle(std::u16string_view name);

// The colours Windows gives the system style "Windows" (GetSysColor).
struct SystemColors {
    Color buttonFace, window, windowText, grayText, highlight, highlightText, buttonShadow, buttonHighlight, buttonText;
};
// The system style's palette: the system colours, with the ones the program
// draws text with or on moved just far enough to stay legible (a light grey
// text on white in some colour schemes, say).
Palette SystemPalette(const SystemColors& system);

inline constexpr std::u16string_view kSystemStyleName = u"Windows";
inline constexpr std::u16string_view kFallbackStyleName = u"Windows10";
