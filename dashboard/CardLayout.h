#pragma once

// What a session card shows and where, as plain data: the card's state
// machine and its geometry at 96 DPI. Portable, so both are table-tested;
// the card itself paints and routes clicks from these.

#include "storage/SessionSettings.h"
#include "ui/Geometry.h"

inline constexpr Size kCardSize{292, 186};            // the card's frame
inline constexpr Size kNewSessionTileSize{286, 180};  // the "Create new session" tile

enum class CardPart {
    None,
    Background,    // the card's panel
    Name,          // lblCustumName
    Host,          // Host
    Status,        // online / offline
    Remove,        // imgRemove
    Settings,      // imgSettings
    Encryption,    // encryption / unencrypted
    Input,         // Full / ViewOnly
    Preview,       // PreviewPanel
    PreviewName,   // PreviewCustomName
    OpenMark,      // "Open": the session runs in its tab
};

// A part's rectangle in the card's frame, at 96 DPI.
Rect CardPartRect(CardPart part);

// Which part of a card is under a point of its frame (at 96 DPI), taking
// into account which parts are shown.
struct CardState;
CardPart HitTestCard(const CardState& state, Point at96);

// The tooltip of a part: what a picture means, or the whole name and host
// line, which the card may show shortened; empty for a part without one.
// aliveHint: what the status light says of the server's alive checks.
struct CardState;
std::u16string CardHint(CardPart part, const CardState& state, std::u16string_view name, std::u16string_view hostLine,
                        std::u16string_view aliveHint);

// What the user can do by clicking a part.
enum class CardAction { None, Open, Remove, Settings };
CardAction ActionOf(CardPart part);

// Which of the card's pictures and labels are shown. Of each pair that
// shares a place, the operations below leave exactly one visible.
struct CardState {
    bool name = true;
    bool host = true;
    bool offline = true;
    bool online = false;
    bool remove = true;
    bool settings = true;
    bool encryption = true;
    bool unencrypted = true;
    bool full = true;
    bool viewOnly = true;
    bool preview = false;
    bool previewName = false;
    bool inPreview = false;
    bool openMark = false;  // the session's viewer runs in its tab, not here
    bool operator==(const CardState&) const = default;
};

// The card's host line: the repeater for a repeater session, else the host.
std::u16string_view HostLineOf(const SessionSettings& settings);

void RefreshView(CardState& state, const SessionSettings& settings);
void SetOnline(CardState& state, bool online);   // ignored in preview
void SetAliveUnknown(CardState& state);          // neither online nor offline; ignored in preview
void ShowPreview(CardState& state);
void HidePreview(CardState& state, const SessionSettings& settings);
// Whether the session is open in a tab: the card then says so, except while
// it shows the session's viewer itself.
void SetSessionOpen(CardState& state, bool open);
