// Every text the program draws stays legible (WCAG AA, 4.5:1) on what it is
// drawn on, in every style.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Utf.h"
#include "ui/Palette.h"

namespace {

// A text colour and the background it is drawn on.
struct TextOn {
    const char* where;
    Color Palette::*text;
    Color Palette::*background;
};

const TextOn kDrawnTexts[] = {
    {"dialog labels, check boxes, the dashboard heading", &Palette::text, &Palette::window},
    {"the dashboard heading over the surface", &Palette::text, &Palette::surface},
    {"card names, the new-session tile, the notice band", &Palette::text, &Palette::card},
    {"a card's name while the pointer is on it", &Palette::text, &Palette::cardHover},
    {"a card's host line", &Palette::mutedText, &Palette::card},
    {"a card's host line while the pointer is on it", &Palette::mutedText, &Palette::cardHover},
    {"text on the side panel", &Palette::panelText, &Palette::panel},
    {"an inactive tab", &Palette::tabText, &Palette::tab},
    {"the active tab and the default button", &Palette::accentText, &Palette::accent},
    {"a button", &Palette::buttonText, &Palette::button},
    {"a pressed button", &Palette::buttonText, &Palette::buttonPressed},
    {"an edit's text", &Palette::editText, &Palette::edit},
    {"an empty edit's cue", &Palette::cueText, &Palette::edit},
    {"a disabled edit or button (the locked name)", &Palette::disabledText, &Palette::disabledBackground},
    {"the editor's reason a name cannot be stored", &Palette::errorText, &Palette::window},
};

void ExpectLegible(const Palette& palette) {
    const std::string style = Utf16ToUtf8(palette.name);
    for (const TextOn& pair : kDrawnTexts) {
        const double ratio = ContrastRatio(palette.*pair.text, palette.*pair.background);
        EXPECT_GE(ratio, kMinimumTextContrast) << style << ": " << pair.where;
    }
    // The side panel's title is white whatever the style.
    EXPECT_GE(ContrastRatio(Rgb(255, 255, 255), palette.panel), kMinimumTextContrast) << style << ": the panel title";
    // A locked field must not read like an empty one.
    EXPECT_NE(palette.disabledBackground, palette.edit) << style;
}

// The system colours of Wine's default scheme, of Windows 10's, and of a
// high-contrast scheme.
SystemColors WineDefault() {
    return SystemColors{Rgb(245, 245, 245), Rgb(255, 255, 255), Rgb(0, 0, 0),       Rgb(166, 166, 166), Rgb(48, 150, 250),
                        Rgb(255, 255, 255), Rgb(166, 166, 166), Rgb(255, 255, 255), Rgb(0, 0, 0)};
}
SystemColors Windows10Default() {
    return SystemColors{Rgb(240, 240, 240), Rgb(255, 255, 255), Rgb(0, 0, 0),       Rgb(109, 109, 109), Rgb(0, 120, 215),
                        Rgb(255, 255, 255), Rgb(160, 160, 160), Rgb(255, 255, 255), Rgb(0, 0, 0)};
}
SystemColors HighContrastBlack() {
    return SystemColors{Rgb(0, 0, 0),       Rgb(0, 0, 0),   Rgb(255, 255, 255), Rgb(63, 242, 63),   Rgb(26, 235, 255),
                        Rgb(0, 0, 0),       Rgb(128, 128, 128), Rgb(255, 255, 255), Rgb(255, 255, 255)};
}

}  // namespace

TEST(PaletteContrast, ContrastRatioFollowsTheWcagFormula) {
    EXPECT_DOUBLE_EQ(ContrastRatio(Rgb(0, 0, 0), Rgb(255, 255, 255)), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(Rgb(90, 90, 90), Rgb(90, 90, 90)), 1.0);
    // Symmetric, and the published figures: #767676 on white is the lightest
    // grey that passes AA (4.54), #777777 fails (4.48).
    EXPECT_DOUBLE_EQ(ContrastRatio(Rgb(118, 118, 118), Rgb(255, 255, 255)),
                     ContrastRatio(Rgb(255, 255, 255), Rgb(118, 118, 118)));
    EXPECT_NEAR(ContrastRatio(Rgb(118, 118, 118), Rgb(255, 255, 255)), 4.54, 0.01);
    EXPECT_NEAR(ContrastRatio(Rgb(119, 119, 119), Rgb(255, 255, 255)), 4.48, 0.01);
    EXPECT_NEAR(ContrastRatio(Rgb(0, 120, 215), Rgb(255, 255, 255)), 4.50, 0.01);
    EXPECT_LT(ContrastRatio(Rgb(0, 120, 215), Rgb(255, 255, 255)), 4.5);
}

TEST(PaletteContrast, WithContrastMovesAColourOnlyAsFarAsNeeded) {
    struct Case {
        Color color;
        Color against;
    };
    const Case cases[] = {
        {Rgb(166, 166, 166), Rgb(255, 255, 255)},  // light grey on white: darkened
        {Rgb(120, 130, 140), Rgb(74, 81, 91)},     // grey on slate: lightened
        {Rgb(48, 150, 250), Rgb(255, 255, 255)},   // a light blue under white text
        {Rgb(128, 128, 128), Rgb(128, 128, 128)},  // no contrast at all
        {Rgb(0, 0, 0), Rgb(255, 255, 255)},        // already enough: unchanged
    };
    for (const Case& c : cases) {
        const Color moved = WithContrast(c.color, c.against);
        EXPECT_GE(ContrastRatio(moved, c.against), kMinimumTextContrast);
        if (ContrastRatio(c.color, c.against) >= kMinimumTextContrast) {
            EXPECT_EQ(moved, c.color);
            continue;
        }
        // One step less toward black or white would not be enough.
        const Color target = ContrastRatio(Rgb(0, 0, 0), c.against) >= ContrastRatio(Rgb(255, 255, 255), c.against)
                                 ? Rgb(0, 0, 0)
                                 : Rgb(255, 255, 255);
        int step = 0;
        while (step < 255 && Mix(c.color, target, step) != moved) ++step;
        ASSERT_LT(step, 255);
        EXPECT_LT(ContrastRatio(Mix(c.color, target, step - 1), c.against), kMinimumTextContrast);
    }
}

TEST(PaletteContrast, EveryTextOfEveryCarriedStyleIsLegible) {
    ASSERT_EQ(CarriedStyles().size(), 6u);
    for (const Palette* palette : CarriedStyles()) ExpectLegible(*palette);
}

TEST(PaletteContrast, TheSystemStyleIsLegibleInEveryColourScheme) {
    for (const SystemColors& scheme : {WineDefault(), Windows10Default(), HighContrastBlack()}) {
        const Palette palette = SystemPalette(scheme);
        SCOPED_TRACE(ContrastRatio(scheme.grayText, scheme.window));
        ExpectLegible(palette);
        // Colours that are legible as the scheme gives them stay as given.
        EXPECT_EQ(palette.text, scheme.windowText);
        EXPECT_EQ(palette.editText, scheme.windowText);
        EXPECT_EQ(palette.card, scheme.window);
    }
}
