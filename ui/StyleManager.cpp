/*
 * Keeps one process-wide active palette with its name, and tells registered listeners when it is
 * replaced. A name resolves either to the system style, whose palette is built from the current
 * Windows colours, or to a carried palette that is copied in. SetStyle does the switch and throws
 * on an unknown name; TrySetStyle wraps it and turns the AppError into a shown message and a false
 * result.
 */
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
    SystemColors system;
    system.buttonFace = SystemColor(COLOR_BTNFACE);
    system.window = SystemColor(COLOR_WINDOW);
    system.windowText = SystemColor(COLOR_WINDOWTEXT);
    system.grayText = SystemColor(COLOR_GRAYTEXT);
    system.highlight = SystemColor(COLOR_HIGHLIGHT);
    system.highlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
    system.buttonShadow = SystemColor(COLOR_BTNSHADOW);
    system.buttonHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
    system.buttonText = SystemColor(COLOR_BTNTEXT);
    return ::SystemPalette(system);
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
    // The system palette is read anew even when this style is already active, so a repeated call
    // picks up changed Windows colours.
    if (name == kSystemStyleName) {
        active_ = SystemPalette();
    } else if (const Palette* carried = FindCarriedStyle(name)) {
        active_ = *carried;
    } else {
        // Thrown before activeName_ changes or a listener runs, so an unknown name leaves the
        // style as it was.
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
    // Ids start at 1, which lets StyleSubscription use 0 for "no listener".
    return nextListener_++;
}

void StyleManager::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}
