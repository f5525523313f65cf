#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/Palette.h"

// The style manager: the active visual style and the list of styles. The
// system style "Windows" takes its colours from Windows itself; the six
// carried styles are palettes of their own. Windows that draw themselves
// register a listener and repaint when the style changes.
class StyleManager {
public:
    static StyleManager& Instance();

    // "Windows" first, then the carried styles in their order.
    std::vector<std::u16string> StyleNames() const;
    bool IsKnown(std::u16string_view name) const;

    // Makes the named style active. Throws AppError for a name no style
    // carries.
    void SetStyle(std::u16string_view name);
    // The same, but on failure shows the error and keeps the active style.
    bool TrySetStyle(std::u16string_view name);

    const std::u16string& ActiveName() const { return activeName_; }
    const Palette& Active() const { return active_; }
    bool SystemStyleActive() const { return activeName_ == kSystemStyleName; }

    using Listener = std::function<void()>;
    int AddListener(Listener listener);
    void RemoveListener(int id);

private:
    StyleManager();
    static Palette SystemPalette();

    std::u16string activeName_;
    Palette active_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

// Listens to style changes for as long as it lives: a member of the window
// that repaints, so that the listener goes with it however the window ends
// (a constructor that throws included).
class StyleSubscription {
public:
    StyleSubscription() = default;
    explicit StyleSubscription(StyleManager::Listener listener)
        : id_(StyleManager::Instance().AddListener(std::move(listener))) {}
    StyleSubscription(StyleSubscription&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    StyleSubscription& operator=(StyleSubscription&& other) noexcept {
        if (this != &other) {
            Reset();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    StyleSubscription(const StyleSubscription&) = delete;
    StyleSubscription& operator=(const StyleSubscription&) = delete;
    ~StyleSubscription() { Reset(); }

    void Reset() {
        if (id_) StyleManager::Instance().RemoveListener(std::exchange(id_, 0));
    }

private:
    int id_ = 0;
};
