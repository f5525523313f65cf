/*
 * Decides, without touching a window, where the caption buttons lie, what part of the window a
 * point hits and how pointer events change the buttons. The three rectangles are chained from the
 * right edge, and HitTestTitleBar tests against them. StepTitleButtons is a pure state machine:
 * the caller passes in the old state, stores the returned next one and carries out the flags.
 */
#include "ui/TitleBarLayout.h"

Rect CloseButtonRect(Size window, const TitleBarMetrics& m) {
    return Rect{window.width - m.buttonWidth, 0, window.width, m.captionHeight};
}

Rect MaximizeButtonRect(Size window, const TitleBarMetrics& m) {
    return CloseButtonRect(window, m).Offset(-m.buttonWidth, 0);
}

Rect MinimizeButtonRect(Size window, const TitleBarMetrics& m) {
    // At window width 1000 and button width 46, close spans 954 to 1000, maximise 908 to 954 and
    // minimise 862 to 908.
    return MaximizeButtonRect(window, m).Offset(-m.buttonWidth, 0);
}

TitleBarPart HitTestTitleBar(Size window, Point p, const TitleBarMetrics& m) {
    if (!m.maximized) {
        const int b = m.resizeBorder;
        const bool left = p.x < b;
        const bool right = p.x >= window.width - b;
        const bool top = p.y < b;
        const bool bottom = p.y >= window.height - b;
        // Corners go before edges, since a corner point passes two of the edge tests as well.
        if (top && left) return TitleBarPart::TopLeftCorner;
        if (top && right) return TitleBarPart::TopRightCorner;
        if (bottom && left) return TitleBarPart::BottomLeftCorner;
        if (bottom && right) return TitleBarPart::BottomRightCorner;
        if (left) return TitleBarPart::LeftEdge;
        if (right) return TitleBarPart::RightEdge;
        if (bottom) return TitleBarPart::BottomEdge;
        // The top band belongs to the caption buttons where they are: a
        // click at the very top of the close button still closes.
        if (top && p.x < MinimizeButtonRect(window, m).left) return TitleBarPart::TopEdge;
    }
    if (p.y < 0 || p.y >= m.captionHeight || p.x < 0 || p.x >= window.width) return TitleBarPart::Client;
    if (CloseButtonRect(window, m).Contains(p)) return TitleBarPart::CloseButton;
    if (MaximizeButtonRect(window, m).Contains(p)) return TitleBarPart::MaximizeButton;
    if (MinimizeButtonRect(window, m).Contains(p)) return TitleBarPart::MinimizeButton;
    if (m.reserved.Contains(p)) return TitleBarPart::Client;
    return TitleBarPart::Caption;
}

TitleButtonsStep StepTitleButtons(const TitleButtonsState& state, PointerEvent event, TitleBarButton under) {
    TitleButtonsStep step;
    step.next = state;
    switch (event) {
        case PointerEvent::Move:
            step.next.hover = under;
            break;
        case PointerEvent::Leave:
            step.next.hover = TitleBarButton::None;
            break;
        case PointerEvent::Down:
            step.next.hover = under;
            step.next.pressed = under;
            // A press off the buttons takes no capture and leaves pressed at None, so the release
            // that follows cannot click.
            step.takeCapture = under != TitleBarButton::None;
            break;
        case PointerEvent::Up:
            // A click needs the release over the pressed button: Down on Close, Move off it and Up
            // elsewhere leaves clicked at None.
            if (state.pressed != TitleBarButton::None && under == state.pressed) step.clicked = state.pressed;
            step.releaseCapture = state.pressed != TitleBarButton::None;
            step.next.pressed = TitleBarButton::None;
            step.next.hover = under;
            break;
        case PointerEvent::CaptureLost:
            // The press is dropped without a click; hover stays as it was until a later event sets
            // it.
            step.next.pressed = TitleBarButton::None;
            break;
    }
    const TitleBarButton all[] = {TitleBarButton::Menu, TitleBarButton::Minimize, TitleBarButton::Maximize,
                                  TitleBarButton::Close};
    for (TitleBarButton button : all) {
        // Compares looks, not states: with Close pressed, moving from Menu to Minimize changes
        // hover but no look, so nothing is repainted.
        if (LookOf(state, button) != LookOf(step.next, button)) step.repaint = true;
    }
    return step;
}

TitleButtonLook LookOf(const TitleButtonsState& state, TitleBarButton button) {
    if (button == TitleBarButton::None) return TitleButtonLook::Normal;
    if (state.pressed != TitleBarButton::None) {
        return state.pressed == button && state.hover == button ? TitleButtonLook::Pressed : TitleButtonLook::Normal;
    }
    return state.hover == button ? TitleButtonLook::Hover : TitleButtonLook::Normal;
}
