/*
 * Builds the colour sets the program draws with, as plain data. The carried styles blend most of
 * their colours in Make from a few base ones and then override single fields; the system style
 * takes its colours from Windows. Both run the same pass that pushes text toward black or white
 * until it is readable, so that pass must follow the colours it reads. The carried palettes are
 * built once, at first use, and shared by pointer.
 */
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

Color Mix(Color a, Color b, int amount) {
    // Adding 127 before dividing rounds to the nearest value: blending 255 toward 0 by 14 gives
    // 241. The amount has to stay within 0 to 255, or the result may not fit the byte.
    const auto blend = [amount](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>((x * (255 - amount) + y * amount + 127) / 255);
    };
    return {blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b)};
}

namespace {

double RelativeLuminance(Color c) {
    // Undoes the sRGB curve, since luminance adds up only in linear light. Values up to 10 take
    // the straight part near black, 11 and up the power curve.
    const auto channel = [](std::uint8_t value) {
        const double v = value / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

constexpr Color kBlack = Rgb(0, 0, 0);
constexpr Color kWhite = Rgb(255, 255, 255);

}  // namespace

double ContrastRatio(Color a, Color b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color WithContrast(Color color, Color against, double minimum) {
    if (ContrastRatio(color, against) >= minimum) return color;
    // The better of black and white reaches about 4.58 to 1 on any background, so the default
    // minimum can be met. For a minimum beyond reach the search runs to 255 and returns the target
    // itself.
    const Color target = ContrastRatio(kBlack, against) >= ContrastRatio(kWhite, against) ? kBlack : kWhite;
    // The smallest step toward the target that is enough: the ratio grows
    // with the step, so search it.
    int low = 0;
    int high = 255;
    // The start fails the minimum, so even a blend that first crosses the background's luminance
    // goes from failing to passing only once, which halving the range relies on.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (ContrastRatio(Mix(color, target, middle), against) >= minimum) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return Mix(color, target, low);
}

namespace {

// The text colours that are blends of others, moved where needed so that they
// stay legible on what they are drawn on.
void DeriveLegibleTexts(Palette& p) {
    p.mutedText = WithContrast(WithContrast(p.mutedText, p.card), p.cardHover);
    p.tabText = WithContrast(p.tabText, p.tab);
    // In the Windows10 style, black blended toward the white edit by 120 gives grey 120, about 4.4
    // to 1. The search then stops at step 4, grey 118, which is just above 4.5.
    p.cueText = WithContrast(Mix(p.editText, p.edit, 120), p.edit);
    p.disabledBackground = Mix(p.window, p.text, 16);
    p.disabledText = WithContrast(Mix(p.text, p.disabledBackground, 120), p.disabledBackground);
    p.errorText = WithContrast(p.strike, p.window);
}

// Fills the derived colours of a palette from a few base ones.
Palette Make(std::u16string_view name, Color window, Color surface, Color text, Color accent, Color panel,
             Color card, bool gradients = false) {
    Palette p;
    // Only a view is kept, so the name's characters must outlive the palette; the callers pass
    // literals.
    p.name = name;
    p.window = window;
    p.surface = surface;
    p.text = text;
    p.mutedText = Mix(text, surface, 110);
    p.accent = accent;
    p.accentText = Rgb(255, 255, 255);
    p.panel = panel;
    p.panelText = Rgb(255, 255, 255);
    p.card = card;
    p.cardBorder = Mix(card, text, 40);
    p.cardHover = Mix(card, accent, 28);
    p.tabStrip = window;
    p.tab = Mix(window, text, 14);
    p.tabActive = surface;
    p.tabText = Mix(text, window, 60);
    p.tabActiveText = text;
    p.button = Mix(window, text, 22);
    p.buttonHover = Mix(window, accent, 60);
    p.buttonPressed = Mix(window, accent, 100);
    p.buttonText = text;
    p.buttonBorder = Mix(window, text, 70);
    p.edit = card;
    p.editText = text;
    p.editBorder = Mix(card, text, 80);
    p.online = Rgb(16, 150, 72);
    p.offline = Mix(text, surface, 120);
    p.strike = Rgb(212, 48, 48);
    p.gradients = gradients;
    DeriveLegibleTexts(p);
    return p;
}

Palette AquaLightSlate() {
    Palette p = Make(u"Aqua Light Slate", Rgb(232, 238, 243), Rgb(221, 230, 238), Rgb(38, 50, 64), Rgb(0, 118, 160),
                     Rgb(52, 73, 94), Rgb(250, 252, 254));
    // No derived colour reads online, so changing it after Make needs no second pass.
    p.online = Rgb(0, 150, 136);
    return p;
}

Palette Glossy() {
    Palette p = Make(u"Glossy", Rgb(36, 38, 44), Rgb(28, 30, 35), Rgb(236, 238, 242), Rgb(80, 160, 255),
                     Rgb(18, 20, 24), Rgb(52, 56, 66), true);
    p.accentText = Rgb(10, 20, 40);
    p.online = Rgb(90, 210, 120);
    p.strike = Rgb(255, 96, 96);
    // Make derived errorText from its own strike, so the pass runs again for the new one. tabText
    // already meets the minimum and comes back unchanged.
    DeriveLegibleTexts(p);
    return p;
}

Palette TabletLight() {
    Palette p = Make(u"Tablet Light", Rgb(246, 246, 246), Rgb(238, 238, 238), Rgb(30, 30, 30), Rgb(0, 118, 212),
                     Rgb(60, 60, 60), Rgb(255, 255, 255));
    return p;
}

Palette Windows10() {
    return Make(u"Windows10", Rgb(255, 255, 255), Rgb(243, 243, 243), Rgb(0, 0, 0), Rgb(0, 118, 212),
                Rgb(31, 31, 31), Rgb(255, 255, 255));
}

Palette Windows10Blue() {
    Palette p = Make(u"Windows10 Blue", Rgb(235, 243, 252), Rgb(224, 236, 250), Rgb(16, 32, 56), Rgb(0, 99, 177),
                     Rgb(0, 84, 153), Rgb(255, 255, 255));
    return p;
}

Palette Windows10SlateGray() {
    Palette p = Make(u"Windows10 SlateGray", Rgb(60, 66, 74), Rgb(49, 54, 61), Rgb(230, 234, 238),
                     Rgb(112, 160, 200), Rgb(38, 42, 48), Rgb(74, 81, 91));
    p.accentText = Rgb(16, 24, 32);
    p.online = Rgb(110, 200, 140);
    p.strike = Rgb(240, 110, 100);
    DeriveLegibleTexts(p);
    return p;
}

}  // namespace

Palette SystemPalette(const SystemColors& system) {
    Palette p;
    p.name = kSystemStyleName;
    p.window = system.buttonFace;
    p.surface = system.window;
    p.text = system.windowText;
    p.mutedText = system.grayText;
    p.accentText = system.highlightText;
    // The highlight text stays as Windows gives it and the colour beneath it moves, so accentText
    // has to be set first.
    p.accent = WithContrast(system.highlight, p.accentText);  // the active tab, the default button
    // The side panel's title is white in every style.
    p.panel = WithContrast(system.buttonShadow, kWhite);
    p.panelText = WithContrast(system.buttonHighlight, p.panel);
    p.card = system.window;
    p.cardBorder = system.buttonShadow;
    p.cardHover = Mix(p.card, p.accent, 28);
    p.tabStrip = p.window;
    p.tab = p.window;
    p.tabActive = system.window;
    p.tabText = system.buttonText;
    p.tabActiveText = system.windowText;
    p.button = system.buttonFace;
    p.buttonHover = Mix(p.button, p.accent, 50);
    p.buttonPressed = Mix(p.button, p.accent, 90);
    p.buttonText = WithContrast(WithContrast(system.buttonText, p.button), p.buttonPressed);
    p.buttonBorder = system.buttonShadow;
    p.edit = system.window;
    p.editText = system.windowText;
    p.editBorder = system.buttonShadow;
    p.online = Rgb(16, 140, 64);
    p.offline = system.grayText;
    p.strike = Rgb(200, 40, 40);
    DeriveLegibleTexts(p);
    return p;
}

const std::vector<const Palette*>& CarriedStyles() {
    static const Palette styles[] = {AquaLightSlate(), Glossy(),         TabletLight(),
                                     Windows10(),      Windows10Blue(), Windows10SlateGray()};
    // The pointers lead into the static array above, so callers may keep them while the program
    // runs.
    static const std::vector<const Palette*> list = [] {
        std::vector<const Palette*> pointers;
        for (const Palette& p : styles) pointers.push_back(&p);
        return pointers;
    }();
    return list;
}

// The name must match exactly. The system style is not in the list, so its name gives null.
const Palette* FindCarriedStyle(std::u16string_view name) {
    for (const Palette* p : CarriedStyles()) {
        if (p->name == name) return p;
    }
    return nullptr;
}
