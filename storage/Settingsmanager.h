#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/IniDocument.h"
#include "storage/SessionSettings.h"

class BlowfishCipher;

// Reserved sections and keys of the configuration file.
inline constexpr std::u16string_view kMarkerSection = u"ZeltoViewer";
inline constexpr std::u16string_view kMarkerKey = u"e";
inline constexpr std::u16string_view kThemeSection = u"theme";
inline constexpr std::u16string_view kThemeKey = u"theme";
inline constexpr std::u16string_view kDefaultTheme = u"Windows10";

// The password marker of a plain file. Its encrypted form marks an encrypted
// file and tells whether a password opens it. Never change this text: every
// stored file depends on it.
inline constexpr std::u16string_view kMarkerText = u"ZeltoVNC Manager configuration";

// The configuration store. Built as a local object for one operation and
// destroyed at its end: the file is read at the first use of a store and
// every change is written at once, replacing the whole file atomically.
// Texts of a session are stored encrypted when a master password is given,
// otherwise as they are, with the session password protected by Windows data
// protection. Write failures throw AppError "Unable to write to <path>".
class SettingsManager {
public:
    SettingsManager();
    ~SettingsManager();
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    std::u16string ReadTheme();
    void WriteTheme(std::u16string_view theme);

    // Every section name in file order, the reserved ones included.
    std::vector<std::u16string> ReadSections();

    // Whether LoadSession fills in the session password. Unprotecting it
    // costs a call into Windows data protection per session, far more than
    // the rest of a load; a dashboard of thousands of cards skips it and
    // fetches a session's password when it is needed.
    enum class SessionPassword { Load, Skip };

    // Fills Settings() from the named section; false (and Settings()
    // untouched) when the file is encrypted and the password does not open
    // it. A name without a section yields the defaults. With Skip, the
    // password field is left empty.
    bool LoadSession(std::u16string_view name, std::u16string_view password,
                     SessionPassword sessionPassword = SessionPassword::Load);
    SessionSettings& Settings() { return settings_; }
    void SaveSession(std::u16string_view name, std::u16string_view password);
    void DeleteSession(std::u16string_view name);

    std::u16string EncryptValue(std::u16string_view text, std::u16string_view password);
    std::u16string DecryptValue(std::u16string_view value, std::u16string_view password);
    bool IsEncrypted();
    bool CheckPassword(std::u16string_view password);

    // Re-keys every section from oldPassword to newPassword in one atomic
    // write. Reads every section first; when any does not open under the old
    // password it throws AppError and writes nothing.
    void ChangePassword(std::u16string_view newPassword, std::u16string_view oldPassword);

    const std::wstring& FilePath() const { return path_; }

private:
    IniDocument& Document();
    void Commit(const IniDocument::SectionRewrite& rewrite = nullptr);
    std::u16string StoredMarker();
    std::u16string MarkerFor(std::u16string_view password);
    StoredValues EncodeForFile(const SessionSettings& settings, std::u16string_view password);
    const BlowfishCipher& CipherFor(std::u16string_view password);

    std::wstring path_;
    IniDocument document_;
    bool loaded_ = false;
    bool unreadable_ = false;
    SessionSettings settings_;

    std::string cipherPassword_;  // ANSI password the cipher below is keyed with
    std::unique_ptr<BlowfishCipher> cipher_;
};
