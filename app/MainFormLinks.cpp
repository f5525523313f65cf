// The ways into the program from outside that the user sets up: the
// handler of vnc:// links, and a session's shortcut on the desktop.

#include "app/DesktopShortcut.h"
#include "app/VncLinkHandler.h"
#include "app/uMainForm.h"
#include "common/WinString.h"
#include "ui/Application.h"

void TMainForm::VncLinksClick() {
    const std::wstring program = ThisProgramPath();
    if (!VncLinksOpenWith(program)) {
        RegisterVncLinks(program);
    } else if (AskYesNo(Hwnd(), u"vnc:// links open with ZeltoVNC Manager. Stop opening them with it?")) {
        UnregisterVncLinks(program);
    }
    sidePanel_->ShowVncLinksRegistered(VncLinksOpenWith(program));
}

void TMainForm::CreateDesktopShortcut(const std::u16string& name) {
    const std::wstring path = CreateSessionShortcut(name, ThisProgramPath());
    const std::size_t slash = path.find_last_of(L'\\');
    ShowViewerNotice(u"The shortcut " + ToU16(path.substr(slash + 1)) + u" is on the desktop.");
}
