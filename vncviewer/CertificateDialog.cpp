/*
 * Asks the user whether to connect although the server's certificate is not trusted, and blocks
 * the calling thread until there is an answer. The text is put together from the verdict's
 * problems, notes, subject and fingerprint, then shown in a task dialog with two command links and
 * a Cancel button. While it is open, a timer callback watches the caller's stop flag and cancels
 * the dialog once the flag is set. Whatever is not a press on one of the two links counts as
 * Cancel, including a dialog that could not be shown.
 */
#include "vncviewer/CertificateDialog.h"

#include <commctrl.h>

#include "common/Utf.h"
#include "common/WinString.h"

#include "vncviewer/CertificateTrust.h"

namespace viewer {
namespace {

std::wstring Widen(const std::string& utf8) { return ToWide(Utf8ToUtf16(utf8)); }

HRESULT CALLBACK Callback(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
    const auto* stop = reinterpret_cast<const std::atomic<bool>*>(data);
    // Windows sends TDN_TIMER about every 200 ms while the dialog is open, so a stop set by
    // another thread is noticed soon without a message from it. The simulated click ends the
    // dialog as if the user had pressed Cancel.
    if (notification == TDN_TIMER && *stop) ::PostMessageW(dialog, TDM_CLICK_BUTTON, IDCANCEL, 0);
    return S_OK;
}

}  // namespace

CertificateAnswer AskAboutCertificate(const std::wstring& server, const CertificateVerdict& verdict,
                                      const std::atomic<bool>& stop) {
    std::wstring content = L"The certificate of " + server + L" is not trusted:\n";
    for (const std::string& problem : verdict.problems) content += L"\u2022 " + Widen(problem) + L"\n";
    for (const std::string& note : verdict.notes) content += L"\u2022 " + Widen(note) + L"\n";
    // The fingerprint in two lines of 16 bytes, so that it fits the dialog.
    std::wstring fingerprint = Widen(FingerprintDisplay(verdict.fingerprint));
    // Sixteen bytes at two digits and a separator each fill indexes 0 to 47, so the newline
    // replaces the separator after the sixteenth byte and no digit is lost. The size test also
    // covers an empty fingerprint.
    if (fingerprint.size() > 48) fingerprint[47] = L'\n';
    content += L"\nCertificate: " + Widen(verdict.subject) + L"\nSHA-256 fingerprint:\n" + fingerprint +
               L"\n\nConnect only if you know this is the server's certificate (compare the fingerprint).";
    // Kept in a variable of its own because the button array stores only the pointer, which must
    // stay valid while the dialog is open.
    const std::wstring always = L"Always trust this certificate for " + server;
    const TASKDIALOG_BUTTON buttons[] = {{kConnectOnceButton, L"Connect this time"},
                                         {kAlwaysTrustButton, always.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    // Command links stand one below the other, each as wide as the dialog:
    // side by side the host's name cut into the button's edge.
    config.dwFlags = TDF_CALLBACK_TIMER | TDF_ALLOW_DIALOG_CANCELLATION | TDF_USE_COMMAND_LINKS;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = kCertificateDialogTitle;
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszMainInstruction = L"The server's certificate is not trusted";
    config.pszContent = content.c_str();
    config.cButtons = ARRAYSIZE(buttons);
    config.pButtons = buttons;
    // Pressing Enter without choosing refuses the certificate.
    config.nDefaultButton = IDCANCEL;
    config.pfCallback = Callback;
    // The callback reads the caller's flag through this address, so the flag must outlive the
    // dialog.
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&stop);
    int pressed = IDCANCEL;
    if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return CertificateAnswer::Cancel;
    if (pressed == kConnectOnceButton) return CertificateAnswer::ConnectOnce;
    if (pressed == kAlwaysTrustButton) return CertificateAnswer::AlwaysTrust;
    return CertificateAnswer::Cancel;
}

}  // namespace viewer
