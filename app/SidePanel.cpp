#include "app/SidePanel.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "dashboard/SessionEditorFields.h"
#include "storage/StateFile.h"
#include "ui/Artwork.h"
#include "ui/Handles.h"

namespace {

constexpr int kSplitViewWidth = 200;
constexpr std::u16string_view kOpenVncLinks = u"Open vnc:// links with ZeltoVNC Manager";
constexpr std::u16string_view kStopVncLinks = u"Stop opening vnc:// links with ZeltoVNC Manager";

}  // namespace

SidePanel::SidePanel(Form& form) : form_(form) {
    splitView_ = &form_.AddControl(ControlKind::Panel);
    splitView_->placement = Placement{Align::Left, Rect::FromSize(0, 0, kSplitViewWidth, 0), {}, false};

    pnlToolbar_ = &form_.AddControl(ControlKind::Panel, splitView_);
    pnlToolbar_->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, 50), {}, false};
    pnlToolbar_->onPaint = [this](HDC dc, const Rect& client) {
        // lblTitle, margins 24, 8, 8, 8.
        const Rect title{client.left + form_.Scale(24), client.top + form_.Scale(8), client.right - form_.Scale(8),
                         client.bottom - form_.Scale(8)};
        SelectInDc font(dc, form_.FontFor(FontSpec{L"Segoe UI", 24, true}));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, Rgb(255, 255, 255).Ref());
        RECT r{title.left, title.top, title.right, title.bottom};
        ::DrawTextW(dc, L"ZeltoVNC", -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };

    navPanel_ = &form_.AddControl(ControlKind::Panel, splitView_);
    navPanel_->placement = Placement{Align::Client, Rect{}, {5, 0, 0, 0}, true};
    navPanel_->onPaint = [this](HDC dc, const Rect&) {
        // Image5: three white diagonal stripes at -25, 319, 256 x 230.
        const Rect stripes = Rect::FromSize(form_.Scale(-25), form_.Scale(319), form_.Scale(256), form_.Scale(230));
        DrawArtwork(dc, Artwork::Stripes, RECT{stripes.left, stripes.top, stripes.right, stripes.bottom},
                    ArtworkColors{RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)});
    };

    btnPasword_ = &form_.AddControl(ControlKind::PushButton, navPanel_, u"Set password");
    btnPasword_->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, 25), {24, 7, 24, 4}, true};
    btnPasword_->SetFont(FontSpec{L"Segoe UI", 14, false});
    btnPasword_->onClick = [this] {
        if (onPasswordClick) onPasswordClick();
    };

    btnImport_ = &form_.AddControl(ControlKind::PushButton, navPanel_, u"Import\u2026");
    btnImport_->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, 25), {24, 7, 24, 4}, true};
    btnImport_->SetFont(FontSpec{L"Segoe UI", 14, false});
    btnImport_->SetHint(u"Import sessions from .vnc, .remmina, .csv or text files");
    btnImport_->onClick = [this] {
        if (onImportClick) onImportClick();
    };

    btnExport_ = &form_.AddControl(ControlKind::PushButton, navPanel_, u"Export\u2026");
    btnExport_->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, 25), {24, 7, 24, 4}, true};
    btnExport_->SetFont(FontSpec{L"Segoe UI", 14, false});
    btnExport_->SetHint(u"Export the sessions shown to .vnc files or a session table");
    btnExport_->onClick = [this] {
        if (onExportClick) onExportClick();
    };

    stylesCombo_ = &form_.AddControl(ControlKind::ComboList, navPanel_);
    stylesCombo_->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, 25), {24, 7, 24, 4}, true};
    stylesCombo_->SetFont(FontSpec{L"Segoe UI", 14, false});
    stylesCombo_->systemLook = true;
    stylesCombo_->SetCueBanner(u"VCL Style");
    stylesCombo_->onChange = [this] {
        if (onStyleChange) onStyleChange();
    };

    // Three lines: the caption is longer than the panel is wide.
    btnVncLinks_ = &form_.AddControl(ControlKind::PushButton, navPanel_, kOpenVncLinks);
    btnVncLinks_->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, 58), {24, 7, 24, 4}, true};
    btnVncLinks_->SetFont(FontSpec{L"Segoe UI", 13, false});
    ::SetWindowLongW(btnVncLinks_->Hwnd(), GWL_STYLE, ::GetWindowLongW(btnVncLinks_->Hwnd(), GWL_STYLE) | BS_MULTILINE);
    btnVncLinks_->onClick = [this] {
        if (onVncLinksClick) onVncLinksClick();
    };

    // Four lines; the walks read it from the state file, so every copy of
    // the program follows it from its next walk.
    chkCheckVncPort_ = &form_.AddControl(ControlKind::CheckBox, navPanel_, kCheckVncPortText);
    chkCheckVncPort_->placement = Placement{Align::Top, Rect::FromSize(0, 0, 0, 72), {24, 7, 8, 4}, true};
    chkCheckVncPort_->SetFont(FontSpec{L"Segoe UI", 13, false});
    ::SetWindowLongW(chkCheckVncPort_->Hwnd(), GWL_STYLE,
                     ::GetWindowLongW(chkCheckVncPort_->Hwnd(), GWL_STYLE) | BS_MULTILINE);
    chkCheckVncPort_->SetChecked(ReadCheckVncPortForAll());
    chkCheckVncPort_->onClick = [this] {
        WriteCheckVncPortForAll(chkCheckVncPort_->Checked());
        chkCheckVncPort_->SetChecked(ReadCheckVncPortForAll());  // what holds, should the write have failed
    };

    const Palette& palette = StyleManager::Instance().Active();
    splitView_->SetBackground(palette.panel);
    pnlToolbar_->SetBackground(palette.panel);
    navPanel_->SetBackground(palette.panel);
    panelStyleSubscription_ = StyleSubscription([this] {
        const Palette& p = StyleManager::Instance().Active();
        for (Control* panel : {splitView_, pnlToolbar_, navPanel_}) panel->SetBackground(p.panel);
    });
}

void SidePanel::ShowVncLinksRegistered(bool registered) {
    btnVncLinks_->SetText(registered ? kStopVncLinks : kOpenVncLinks);
}

void SidePanel::FillStyleChooser() {
    StyleManager& styles = StyleManager::Instance();
    for (const std::u16string& name : styles.StyleNames()) stylesCombo_->AddItem(name);
    stylesCombo_->SetText(styles.ActiveName());
    FitStyleChooser();
}

void SidePanel::FitStyleChooser() {
    // The longest style name ("Windows10 SlateGray") must show whole, in the
    // box and in its list, at every DPI. The side panel keeps its width: the
    // box may reach into its right margin as far as the panel allows, the
    // list is as wide as the name needs. Where even that is too narrow (a
    // wider fallback font where Segoe UI is missing), the chooser's font
    // steps down, to 11 pixels at the least.
    HWND combo = stylesCombo_->Hwnd();
    const auto widestName = [&](const FontSpec& wanted) {
        int widest = 0;
        WindowDc dc(combo);
        SelectInDc font(dc.Get(), form_.FontFor(wanted));
        const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
            if (length <= 0) continue;
            std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
            ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
            SIZE extent{};
            ::GetTextExtentPoint32W(dc.Get(), item.c_str(), static_cast<int>(length), &extent);
            widest = std::max<int>(widest, extent.cx);
        }
        return widest;
    };
    const unsigned dpi = form_.Dpi();
    const int edges = 2 * ::GetSystemMetricsForDpi(SM_CXEDGE, dpi) + form_.Scale(8);  // frame and the text's padding
    const int dropButton = ::GetSystemMetricsForDpi(SM_CXVSCROLL, dpi);

    // The box, in design pixels: its designed right margin (24) gives way,
    // down to 4, where the name needs it.
    constexpr int kDesignRightMargin = 24;
    constexpr int kLeastRightMargin = 4;
    constexpr int kSmallestFont = 11;
    const int navWidthAt96 = kSplitViewWidth - navPanel_->placement.margins.left;
    const int designWidthAt96 = navWidthAt96 - stylesCombo_->placement.margins.left - kDesignRightMargin;
    const int widestBoxAt96 = designWidthAt96 + kDesignRightMargin - kLeastRightMargin;
    const auto neededAt96 = [&](int widest) { return (widest + edges + dropButton) * 96 / static_cast<int>(dpi) + 1; };
    FontSpec font{L"Segoe UI", 14, false};
    int widest = widestName(font);
    while (neededAt96(widest) > widestBoxAt96 && font.pixelHeight > kSmallestFont) {
        --font.pixelHeight;
        widest = widestName(font);
    }
    if (!(stylesCombo_->font == font)) stylesCombo_->SetFont(font);

    // The list: the text, its padding and room for a scroll bar.
    ::SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + edges + dropButton), 0);
    const int extraAt96 = std::clamp(neededAt96(widest) - designWidthAt96, 0, kDesignRightMargin - kLeastRightMargin);
    stylesCombo_->placement.margins.right = kDesignRightMargin - extraAt96;
    form_.Relayout();
}
