#include "ui/Palette.h"

Color Mix(Color a, Color b, int amount) {
    const auto blend = [amount](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>((x * (255 - amount) + y * amount + 127) / 255);
    };
    return {blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b)};
}

namespace {

// Fills the derived colours of a palette from a few base ones.
Palette Make(std::u16string_view name, Color window, Color surface, Color text, Color accent, Color panel,
             Color card, bool gradients = false) {
    Palette p;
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
    return p;
}

Palette AquaLightSlate() {
    Palette p = Make(u"Aqua Light Slate", Rgb(232, 238, 243), Rgb(221, 230, 238), Rgb(38, 50, 64), Rgb(0, 135, 180),
                     Rgb(52, 73, 94), Rgb(250, 252, 254));
    p.online = Rgb(0, 150, 136);
    return p;
}

Palette Glossy() {
    Palette p = Make(u"Glossy", Rgb(36, 38, 44), Rgb(28, 30, 35), Rgb(236, 238, 242), Rgb(80, 160, 255),
                     Rgb(18, 20, 24), Rgb(52, 56, 66), true);
    p.accentText = Rgb(10, 20, 40);
    p.online = Rgb(90, 210, 120);
    p.strike = Rgb(255, 96, 96);
    return p;
}

Palette TabletLight() {
    Palette p = Make(u"Tablet Light", Rgb(246, 246, 246), Rgb(238, 238, 238), Rgb(30, 30, 30), Rgb(0, 120, 215),
                     Rgb(60, 60, 60), Rgb(255, 255, 255));
    return p;
}

Palette Windows10() {
    return Make(u"Windows10", Rgb(255, 255, 255), Rgb(243, 243, 243), Rgb(0, 0, 0), Rgb(0, 120, 215),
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
    return p;
}

}  // namespace

const std::vector<const Palette*>& CarriedStyles() {
    static const Palette styles[] = {AquaLightSlate(), Glossy(),         TabletLight(),
                                     Windows10(),      Windows10Blue(), Windows10SlateGray()};
    static const std::vector<const Palette*> list = [] {
        std::vector<const Palette*> pointers;
        for (const Palette& p : styles) pointers.push_back(&p);
        return pointers;
    }();
    return list;
}

const Palette* FindCarriedStyle(std::u16string_view name) {
    for (const Palette* p : CarriedStyles()) {
        if (p->name == name) return p;
    }
    return nullptr;
}
