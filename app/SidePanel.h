#pragma once

#include <functional>

#include "ui/Form.h"
#include "ui/StyleManager.h"

// The main window's side panel (opened by the menu button): the program's
// name, the "Set password", "Import…" and "Export…" buttons, the style chooser,
// the vnc:// links button and the alive check's greeting switch for all
// sessions, on the style's panel colour. The main window handles what its
// buttons and chooser do; the switch keeps itself in the state file.
class SidePanel {
public:
    // Adds the panel's controls to `form`, left-aligned and hidden.
    explicit SidePanel(Form& form);
    SidePanel(const SidePanel&) = delete;
    SidePanel& operator=(const SidePanel&) = delete;

    std::function<void()> onPasswordClick;
    std::function<void()> onStyleChange;
    std::function<void()> onImportClick;
    std::function<void()> onExportClick;
    std::function<void()> onVncLinksClick;

    Control& Panel() { return *splitView_; }
    const Control& Panel() const { return *splitView_; }
    Control& PasswordButton() { return *btnPasword_; }
    Control& StyleChooser() { return *stylesCombo_; }
    Control& ImportButton() { return *btnImport_; }
    Control& ExportButton() { return *btnExport_; }
    // "Open vnc:// links with ZeltoVNC Manager", or its undoing once done.
    Control& VncLinksButton() { return *btnVncLinks_; }
    void ShowVncLinksRegistered(bool registered);
    // "Check the VNC port" for all sessions, as the state file keeps it.
    Control& CheckVncPortBox() { return *chkCheckVncPort_; }

    // Lists the styles, the active one chosen, and fits the chooser to them.
    void FillStyleChooser();
    // The longest style name shows whole at the form's DPI (again after a
    // change of DPI).
    void FitStyleChooser();

private:
    Form& form_;
    Control* splitView_ = nullptr;
    Control* pnlToolbar_ = nullptr;
    Control* navPanel_ = nullptr;
    Control* btnPasword_ = nullptr;
    Control* stylesCombo_ = nullptr;
    Control* btnImport_ = nullptr;
    Control* btnExport_ = nullptr;
    Control* btnVncLinks_ = nullptr;
    Control* chkCheckVncPort_ = nullptr;
    StyleSubscription panelStyleSubscription_;
};
