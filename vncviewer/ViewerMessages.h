#pragma once

// What the network thread posts to the viewer window. The messages carry no
// data: the window takes what changed from the Connection on its own thread.

#include <windows.h>

namespace viewer {

inline constexpr UINT kMsgDamage = WM_APP + 1;   // pixels changed: Connection::TakeDamage
inline constexpr UINT kMsgStatus = WM_APP + 2;   // connected, failed, desktop size or screens changed
inline constexpr UINT kMsgCutText = WM_APP + 3;  // server clipboard text: Connection::TakeCutTexts
inline constexpr UINT kMsgCursor = WM_APP + 4;   // new cursor shape: Connection::TakeCursor
inline constexpr UINT kMsgBell = WM_APP + 5;     // the server rang the bell
inline constexpr UINT kMsgDesktopSizeAnswer = WM_APP + 6;  // Connection::TakeDesktopSizeAnswers

}  // namespace viewer
