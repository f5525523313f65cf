/*
 * Places each part of a session card in a rectangle at 96 DPI, finds the part under a point, and
 * keeps the flags that say which parts are shown. HitTestCard checks the rectangles of
 * CardPartRect against those flags, and ActionOf and CardHint turn the part it returns into a
 * click's effect or a tooltip. The state functions change only the CardState passed to them. While
 * inPreview is set, SetOnline and SetAliveUnknown do nothing and SetSessionOpen keeps the mark
 * off.
 */
#include "dashboard/CardLayout.h"

namespace {

// The card's panel fills the frame inside 3-pixel margins; its children are
// placed relative to it.
constexpr Point kPanel{3, 3};
// 286 by 180 in a frame of 292 by 186: 3 pixels go on either side.
constexpr Size kPanelSize{kCardSize.width - 6, kCardSize.height - 6};

// Takes panel coordinates and answers in frame coordinates: the Remove picture, at 286 - 52 = 234
// in the panel, starts at 237 in the frame.
constexpr Rect InPanel(int x, int y, int width, int height) {
    return Rect::FromSize(kPanel.x + x, kPanel.y + y, width, height);
}

}  // namespace

Rect CardPartRect(CardPart part) {
    switch (part) {
        case CardPart::Background: return InPanel(0, 0, kPanelSize.width, kPanelSize.height);
        // The name centred between the pictures in the top corners (at its
        // designed 24-pixel left margin it crowded the status picture); the
        // host line below it, past both labels' 8-pixel margins.
        case CardPart::Name: return InPanel((kPanelSize.width - 176) / 2, 8, 176, 56);
        // Runs from 80 to 128 in the panel, 20 pixels clear of the bottom row's pictures, which
        // start at 180 - 32 = 148.
        case CardPart::Host: return InPanel(24, 8 + 56 + 8 + 8, 184, 48);
        case CardPart::Status: return InPanel(0, 0, 32, 32);
        case CardPart::Remove: return InPanel(kPanelSize.width - 52, 0, 52, 32);
        case CardPart::Settings: return InPanel(kPanelSize.width - 52, kPanelSize.height - 32, 52, 32);
        case CardPart::Encryption: return InPanel(0, kPanelSize.height - 32, 32, 32);
        case CardPart::Input: return InPanel((kPanelSize.width - 32) / 2, kPanelSize.height - 32, 32, 32);
        case CardPart::Preview: return InPanel(42, 34, 185, 107);
        case CardPart::PreviewName: return InPanel(44, 0, 181, 25);
        // Between the encryption and input pictures of the bottom row.
        case CardPart::OpenMark: return InPanel(42, kPanelSize.height - 26, 60, 20);
        case CardPart::None: break;
    }
    return {};
}

CardPart HitTestCard(const CardState& s, Point p) {
    const struct {
        CardPart part;
        bool shown;
    } parts[] = {
        {CardPart::Remove, s.remove},
        {CardPart::Settings, s.settings},
        {CardPart::Status, s.online || s.offline},
        {CardPart::Encryption, s.encryption || s.unencrypted},
        {CardPart::Input, s.full || s.viewOnly},
        {CardPart::OpenMark, s.openMark},
        {CardPart::Preview, s.preview},
        {CardPart::PreviewName, s.previewName},
        {CardPart::Name, s.name},
        {CardPart::Host, s.host},
        {CardPart::Background, true},
    };
    // The first match wins. Background contains the other parts, so it must stay last or it would
    // take their clicks; over a hidden part the point falls through to whatever lies beneath.
    for (const auto& candidate : parts) {
        if (candidate.shown && CardPartRect(candidate.part).Contains(p)) return candidate.part;
    }
    // Reached in the 3-pixel margin around the panel, at (1, 1) for instance.
    return CardPart::None;
}

CardAction ActionOf(CardPart part) {
    switch (part) {
        case CardPart::Background:
        case CardPart::Name:
        case CardPart::Host:
        // A preview is a picture of the session: clicking it enters the tab.
        case CardPart::Preview:
        case CardPart::PreviewName:
        case CardPart::OpenMark:
            return CardAction::Open;
        case CardPart::Remove: return CardAction::Remove;
        case CardPart::Settings: return CardAction::Settings;
        default: return CardAction::None;  // the status pictures and the preview do not react
    }
}

// The result is a view into the settings' own text, so it must not outlive them.
std::u16string_view HostLineOf(const SessionSettings& settings) {
    return settings.useRepeater ? settings.repeater : settings.host;
}

// Writes both flags of each pair, since a new CardState starts with both on. It does not look at
// inPreview: called during a preview, it would turn the pictures back on.
void RefreshView(CardState& state, const SessionSettings& settings) {
    state.encryption = settings.useEncryption;
    state.unencrypted = !settings.useEncryption;
    state.viewOnly = settings.viewOnly;
    state.full = !settings.viewOnly;
}

// ShowPreview has hidden both status pictures; without the early return, an answer arriving during
// the preview would bring one back.
void SetOnline(CardState& state, bool online) {
    if (state.inPreview) return;
    state.online = online;
    state.offline = !online;
}

void SetAliveUnknown(CardState& state) {
    if (state.inPreview) return;
    state.online = state.offline = false;
}

// Saves nothing of the state it overwrites: HidePreview rebuilds the encryption and input flags
// from the settings.
void ShowPreview(CardState& state) {
    state.preview = true;
    state.previewName = true;
    state.offline = state.online = false;
    state.viewOnly = state.full = false;
    state.encryption = state.unencrypted = false;
    state.remove = state.settings = false;
    state.inPreview = true;
    state.host = state.name = false;
    state.openMark = false;
}

void HidePreview(CardState& state, const SessionSettings& settings) {
    state.preview = state.previewName = false;
    state.remove = state.settings = true;
    RefreshView(state, settings);
    state.inPreview = false;
    state.host = state.name = true;
    // The status pictures stay hidden until the next poll result.
}

// An open session reported during a preview is not remembered, and HidePreview leaves openMark
// off, so this has to be called again after HidePreview for the mark to appear.
void SetSessionOpen(CardState& state, bool open) { state.openMark = open && !state.inPreview; }

// Name, Host and the bare panel share one text: the name "Office" with the host line "pc1" gives
// two lines, "Office" and "pc1". In a preview, where the host label is hidden, the name stands
// alone.
std::u16string CardHint(CardPart part, const CardState& state, std::u16string_view name, std::u16string_view hostLine,
                        std::u16string_view aliveHint) {
    switch (part) {
        case CardPart::Status: return std::u16string(aliveHint);
        case CardPart::Remove: return u"Remove card";
        case CardPart::Settings: return u"Settings";
        case CardPart::OpenMark: return u"The session is open in its tab";
        case CardPart::Encryption: return state.encryption ? u"Encryption selected" : u"Unencrypted";
        case CardPart::Input: return state.viewOnly ? u"ViewOnly" : u"Input allowed";
        case CardPart::Name:
        case CardPart::Host:
        case CardPart::Background: {
            std::u16string hint(name);
            if (state.inPreview) return hint;
            return hint.append(u"\n").append(hostLine);
        }
        default: return {};
    }
}
