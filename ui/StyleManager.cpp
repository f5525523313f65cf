#include "ui/StyleManager.h"

#include <windows.h>

#include "common/AppError.h"
#include "ui/Application.h"

namespace {

Color SystemColor(int index) {
    const COLORREF c = ::GetSysColor(index);
    return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

}  // namespace

StyleManager& StyleManager::Instance() {
    static StyleManager manager;
    return manager;
}

StyleManager::StyleManager() : activeName_(kSystemStyleName), active_(SystemPalette()) {}

Palette StyleManager::SystemPalette() {
    Palette p;
    p.name = kSystemStyleName;
    p.window = SystemColor(COLOR_BTNFACE);
    p.surface = SystemColor(COLOR_WINDOW);
    p.text = SystemColor(COLOR_WINDOWTEXT);
    p.mutedText = SystemColor(COLOR_GRAYTEXT);
    p.accent = SystemColor(COLOR_HIGHLIGHT);
    p.accentText = SystemColor(COLOR_HIGHLIGHTTEXT);
    p.panel = SystemColor(COLOR_BTNSHADOW);
    p.panelText = SystemColor(COLOR_BTNHIGHLIGHT);
    p.card = SystemColor(COLOR_WINDOW);
    p.cardBorder = SystemColor(COLOR_BTNSHADOW);
    p.cardHover = Mix(p.card, p.accent, 28);
    p.tabStrip = p.window;
    p.tab = p.window;
    p.tabActive = SystemColor(COLOR_WINDOW);
    p.tabText = SystemColor(COLOR_BTNTEXT);
    p.tabActiveText = SystemColor(COLOR_WINDOWTEXT);
    p.button = SystemColor(COLOR_BTNFACE);
    p.buttonHover = Mix(p.button, p.accent, 50);
    p.buttonPressed = Mix(p.button, p.accent, 90);
    p.buttonText = SystemColor(COLOR_BTNTEXT);
    p.buttonBorder = SystemColor(COLOR_BTNSHADOW);
    p.edit = SystemColor(COLOR_WINDOW);
    p.editText = SystemColor(COLOR_WINDOWTEXT);
    p.editBorder = SystemColor(COLOR_BTNSHADOW);
    p.online = Rgb(16, 140, 64);
    p.offline = SystemColor(COLOR_GRAYTEXT);
    p.strike = Rgb(200, 40, 40);
    return p;
}

std::vector<std::u16string> StyleManager::StyleNames() const {
    std::vector<std::u16string> names{std::u16string(kSystemStyleName)};
    for (const Palette* p : CarriedStyles()) names.emplace_back(p->name);
    return names;
}

bool StyleManager::IsKnown(std::u16string_view name) const {
    return name == kSystemStyleName || FindCarriedStyle(name) != nullptr;
}

void StyleManager::SetStyle(std::u16string_view name) {
    if (name == kSystemStyleName) {
        active_ = SystemPalette();
    } else if (const Palette* carried = FindCarriedStyle(name)) {
        active_ = *carried;
    } else {
        throw AppError(u"Style '" + std::u16string(name) + u"' not found");
    }
    activeName_ = name;
    // A listener may remove itself while it runs: call a copy.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener();
}

bool StyleManager::TrySetStyle(std::u16string_view name) {
    try {
        SetStyle(name);
        return true;
    } catch (const AppError& error) {
        ShowException(error);
        return false;
    }
}

int StyleManager::AddListener(Listener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void StyleManager::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}
