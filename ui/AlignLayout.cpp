/*
 * Computes docked positions by cutting slots off a shrinking rectangle, `room`. Each pass handles
 * one alignment, so an item's place depends first on its alignment and then on its position in the
 * list. The function only calculates: it moves no control, and the caller applies the returned
 * bounds.
 */
#include "ui/AlignLayout.h"

std::vector<Rect> ArrangeAligned(const Rect& client, const std::vector<AlignItem>& items) {
    std::vector<Rect> result;
    result.reserve(items.size());
    // Starting from the current bounds leaves hidden and Align::None items unchanged, since no
    // pass writes to them.
    for (const AlignItem& item : items) result.push_back(item.bounds);

    Rect room = client;
    const Align order[] = {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client};
    for (Align pass : order) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const AlignItem& item = items[i];
            if (!item.visible || item.align != pass) continue;
            const Margins m = item.alignWithMargins ? item.margins : NoMargins();
            const int height = item.bounds.Height();
            const int width = item.bounds.Width();
            Rect outer = room;
            switch (pass) {
                case Align::Top:
                    // The slot includes the margins but stops at the end of the room. With room
                    // from 0 to 100, height 20 and margins of 3, the slot is 0 to 26, the control
                    // 3 to 23, and the next item starts at 26.
                    outer.bottom = std::min(room.bottom, room.top + m.top + height + m.bottom);
                    room.top = outer.bottom;
                    break;
                case Align::Bottom:
                    outer.top = std::max(room.top, room.bottom - m.top - height - m.bottom);
                    room.bottom = outer.top;
                    break;
                case Align::Left:
                    outer.right = std::min(room.right, room.left + m.left + width + m.right);
                    room.left = outer.right;
                    break;
                case Align::Right:
                    outer.left = std::max(room.left, room.right - m.left - width - m.right);
                    room.right = outer.left;
                    break;
                default:
                    // The first Client item takes the whole room, so any later one gets an empty
                    // rectangle at its top left corner.
                    room = Rect{room.left, room.top, room.left, room.top};
                    break;
            }
            // Without room for the margins the control shrinks to nothing
            // inside its slot, never to a negative size.
            Rect inner{std::min(outer.left + m.left, outer.right), std::min(outer.top + m.top, outer.bottom),
                       outer.right - m.right, outer.bottom - m.bottom};
            // In a slot from 0 to 4 with margins of 3, left is 3 and right would be 1; right is
            // raised to 3, giving width 0.
            inner.right = std::max(inner.right, inner.left);
            inner.bottom = std::max(inner.bottom, inner.top);
            result[i] = inner;
        }
    }
    return result;
}
