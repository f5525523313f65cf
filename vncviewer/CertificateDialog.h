#pragma once

// Asks the user about a server certificate Windows does not trust. The
// dialog is a window of the calling thread (the connection's), owned by
// no window, so the viewer's own window stays responsive; it closes as
// Cancel when `stop` is set.

#include <windows.h>

#include <atomic>
#include <string>

#include "vncviewer/CertificateCheck.h"

namespace viewer {

enum class CertificateAnswer { ConnectOnce, AlwaysTrust, Cancel };

// The dialog's title, which tests look for.
inline constexpr wchar_t kCertificateDialogTitle[] = L"vncviewer: server certificate";
inline constexpr int kConnectOnceButton = 1001;
inline constexpr int kAlwaysTrustButton = 1002;

// `server` names whom the certificate would be trusted for, as the user
// knows it ("host:port", or the ID and repeater).
CertificateAnswer AskAboutCertificate(const std::wstring& server, const CertificateVerdict& verdict,
                                      const std::atomic<bool>& stop);

}  // namespace viewer
