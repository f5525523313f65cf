/*
 * Draws session cards, the tile for a new session and the keyboard's focus ring onto the device
 * context it is given. A card's places come from CardPartRect and its CardState decides which of
 * them are drawn, while the tile's places are worked out here from its own rectangle. Later
 * drawing covers earlier, so each background comes first, and the focus ring, which has no fill,
 * goes over an item already painted.
 */
#include "dashboard/CardPainter.h"

#include <algorithm>

#include "ui/Artwork.h"
#include "ui/Dpi.h"
#include "ui/GdiPaint.h"
#include "ui/Handles.h"

namespace {

// Only the accent differs from picture to picture; the text and strike colours are the palette's
// own for all of them.
ArtworkColors PictureColors(const Palette& palette, Color accent) {
    return ArtworkColors{palette.text.Ref(), accent.Ref(), palette.strike.Ref()};
}

}  // namespace

void PaintCard(HDC dc, unsigned dpi, const Palette& palette, FontCache& fonts, const CardLook& card, const Rect& r,
               CardPart hover) {
    const CardState& s = card.state;
    // Scales first and moves afterwards, because r is already in device pixels. At 192 DPI the
    // status picture's 3 to 35 becomes 6 to 70, and on a card whose left is 100 it lands at 106 to
    // 170. Only the left and top of r are used; the size follows from the DPI.
    const auto part = [&](CardPart p) { return Scaled(CardPartRect(p), dpi).Offset(r.left, r.top); };
    const auto picture = [&](CardPart p, Artwork art, Color accent) {
        const Rect pr = part(p);
        DrawArtwork(dc, art, RECT{pr.left, pr.top, pr.right, pr.bottom}, PictureColors(palette, accent));
    };
    // The whole card lights up only where a click would open the session. Over Remove or Settings
    // the card stays plain and that button gets its own highlight further down.
    const bool hot = hover != CardPart::None && ActionOf(hover) == CardAction::Open;
    FillRounded(dc, part(CardPart::Background), ScaleForDpi(kCardCornerRadius, dpi), hot ? palette.cardHover : palette.card,
                hot ? palette.accent : palette.cardBorder);

    if (s.name) {
        DrawFittedLines(dc, card.name, part(CardPart::Name), palette.text, fonts.Get(L"Segoe UI Semibold", 24, true));
    }
    // A long host line is cut with an ellipsis; CardHint gives the whole of it.
    if (s.host) {
        DrawTextIn(dc, card.host, part(CardPart::Host), palette.mutedText, fonts.Get(L"Segoe UI", 16, false),
                   DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    if (s.previewName) {
        DrawTextIn(dc, card.name, part(CardPart::PreviewName), palette.text, fonts.Get(L"Segoe UI", 14, false),
                   DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    if (s.openMark) {
        // A pill in the accent colour: the session runs in its tab.
        const Rect mark = part(CardPart::OpenMark);
        // The corner size is the mark's own height, so the ends stay fully round at any DPI.
        FillRounded(dc, mark, mark.Height(), palette.accent, palette.accent);
        DrawTextIn(dc, u"Open", mark, palette.accentText, fonts.Get(L"Segoe UI", 12, true),
                   DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }
    // The two pictures of a pair go into the same rectangle, so a state with both flags on would
    // draw one over the other.
    if (s.online) picture(CardPart::Status, Artwork::Online, palette.online);
    if (s.offline) picture(CardPart::Status, Artwork::Offline, palette.offline);
    if (s.encryption) picture(CardPart::Encryption, Artwork::Encrypted, palette.accent);
    if (s.unencrypted) picture(CardPart::Encryption, Artwork::Unencrypted, palette.mutedText);
    if (s.full) picture(CardPart::Input, Artwork::InputAllowed, palette.accent);
    if (s.viewOnly) picture(CardPart::Input, Artwork::ViewOnly, palette.mutedText);
    if (s.remove) {
        // The highlight has to be filled before the picture, or it would cover it.
        if (hover == CardPart::Remove) FillRounded(dc, part(CardPart::Remove), ScaleForDpi(6, dpi), palette.buttonHover, palette.buttonHover);
        picture(CardPart::Remove, Artwork::Remove, palette.strike);
    }
    if (s.settings) {
        if (hover == CardPart::Settings) FillRounded(dc, part(CardPart::Settings), ScaleForDpi(6, dpi), palette.buttonHover, palette.buttonHover);
        picture(CardPart::Settings, Artwork::Settings, palette.accent);
    }
}

void PaintNewSessionTile(HDC dc, unsigned dpi, const Palette& palette, FontCache& fonts, const Rect& r, bool hover) {
    FillRounded(dc, r, ScaleForDpi(kCardCornerRadius, dpi), hover ? palette.cardHover : palette.card,
                hover ? palette.accent : palette.cardBorder);
    // Image3: the plus sign at the tile's top right; Label1 centred at the top.
    const int plus = ScaleForDpi(52, dpi);
    // A 52-pixel square in the top right corner; the 8-pixel margins inside it leave 36 pixels for
    // the plus sign.
    const RECT plusRect{r.right - plus, r.top, r.right, r.top + plus};
    const Rect inner{plusRect.left + ScaleForDpi(8, dpi), plusRect.top + ScaleForDpi(8, dpi),
                     plusRect.right - ScaleForDpi(8, dpi), plusRect.bottom - ScaleForDpi(8, dpi)};
    DrawArtwork(dc, Artwork::PlusInCircle, RECT{inner.left, inner.top, inner.right, inner.bottom},
                PictureColors(palette, palette.accent));
    const int labelWidth = ScaleForDpi(169, dpi);
    const int margin = ScaleForDpi(24, dpi);
    // On the 286-pixel tile the label spans 58 to 227, which ends short of the plus sign's square
    // at 234.
    const Rect label = Rect::FromSize(r.left + (r.Width() - labelWidth) / 2, r.top + margin, labelWidth,
                                      ScaleForDpi(89, dpi) + ScaleForDpi(40, dpi));
    DrawTextIn(dc, u"Create new session", label, palette.text, fonts.Get(L"Segoe UI", 24, true),
               DT_CENTER | DT_WORDBREAK | DT_VCENTER);
}

void PaintFocusRing(HDC dc, unsigned dpi, const Palette& palette, const Rect& item) {
    // GDI centres a wide pen on its path, so the path lies half a pen width further in than the
    // inset. At 96 DPI that is 1 + 1 = 2 pixels from the item's edge, at 192 DPI 2 + 2 = 4.
    const int inset = ScaleForDpi(1, dpi);
    const int width = std::max(2, ScaleForDpi(2, dpi));
    // Declared before the two selections and so destroyed after them: a pen must not be deleted
    // while it is selected into a device context.
    UniquePen pen(::CreatePen(PS_SOLID, width, palette.accent.Ref()));
    SelectInDc selectPen(dc, pen.Get());
    // RoundRect fills its inside with the current brush; the null brush keeps the painted item
    // visible.
    SelectInDc selectBrush(dc, ::GetStockObject(NULL_BRUSH));
    const int radius = ScaleForDpi(kCardCornerRadius, dpi);
    ::RoundRect(dc, item.left + inset + width / 2, item.top + inset + width / 2, item.right - inset - width / 2 + 1,
                item.bottom - inset - width / 2 + 1, radius, radius);
}
