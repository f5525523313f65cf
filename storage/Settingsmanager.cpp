#include "storage/Settingsmanager.h"

#include <unordered_map>

#include "common/AppError.h"
#include "storage/AnsiCodePage.h"
#include "storage/CaseFold.h"
#include "storage/ConfigFile.h"
#include "storage/ConfigLocation.h"
#include "storage/DataProtection.h"
#include "storage/EncryptedValue.h"
#include "storage/Rijndael.h"

SettingsManager::SettingsManager() : path_(ConfigFilePath()) {
    CreateFolderOf(path_);
}

SettingsManager::~SettingsManager() = default;

IniDocument& SettingsManager::Document() {
    if (!loaded_) {
        ConfigRead read = ReadConfigFile(path_);
        document_ = std::move(read.document);
        unreadable_ = read.outcome == ReadOutcome::Unreadable;
        loaded_ = true;
    }
    return document_;
}

void SettingsManager::Commit(const IniDocument::SectionRewrite& rewrite) {
    // A file that exists but could not be read is never overwritten: the
    // sessions in it would be lost.
    if (unreadable_) throw AppError(UnableToWriteMessage(path_));
    WriteConfigFileAtomically(path_, document_, rewrite);
}

std::u16string SettingsManager::ReadTheme() {
    return std::u16string(Document().Get(kThemeSection, kThemeKey).value_or(kDefaultTheme));
}

void SettingsManager::WriteTheme(std::u16string_view theme) {
    try {
        Document().Set(kThemeSection, kThemeKey, theme);
        Commit();
    } catch (...) {
        loaded_ = false;  // drop the unwritten change
        throw;
    }
}

std::vector<std::u16string> SettingsManager::ReadSections() {
    return Document().SectionNames();
}

std::u16string SettingsManager::StoredMarker() {
    return std::u16string(Document().Get(kMarkerSection, kMarkerKey).value_or(kMarkerText));
}

bool SettingsManager::LoadSession(std::u16string_view name, std::u16string_view password,
                                  SessionPassword sessionPassword) {
    IniDocument& document = Document();
    const bool skipPassword = sessionPassword == SessionPassword::Skip;
    const auto lookup = [&](std::u16string_view key) {
        return skipPassword && key == u"password" ? std::nullopt : document.Get(name, key);
    };
    if (password.empty()) {
        if (StoredMarker() != kMarkerText) return false;  // encrypted, and no password given
        settings_ = DecodeSessionValues(name, lookup, [](std::u16string_view key, std::u16string_view stored) {
            if (key == u"password") {
                // A value that is no protected password is a password in the clear.
                return UnprotectPassword(stored).value_or(std::u16string(stored));
            }
            return std::u16string(stored);
        });
        return true;
    }
    if (!CheckPassword(password)) return false;
    settings_ = DecodeSessionValues(name, lookup, [&](std::u16string_view, std::u16string_view stored) {
        return DecryptValue(stored, password);
    });
    return true;
}

StoredValues SettingsManager::EncodeForFile(const SessionSettings& settings, std::u16string_view password) {
    return EncodeSessionValues(settings, [&](std::u16string_view key, std::u16string_view text) {
        if (!password.empty()) return EncryptValue(text, password);
        if (key != u"password" || text.empty()) return std::u16string(text);
        std::optional<std::u16string> protectedPassword = ProtectPassword(text);
        if (!protectedPassword) {
            throw AppError(u"Windows refused to protect the session password, so the session was not saved.");
        }
        return *std::move(protectedPassword);
    });
}

std::u16string SettingsManager::MarkerFor(std::u16string_view password) {
    return password.empty() ? std::u16string(kMarkerText) : EncryptValue(kMarkerText, password);
}

void SettingsManager::SaveSession(std::u16string_view name, std::u16string_view password) {
    try {
        IniDocument& document = Document();
        const StoredValues values = EncodeForFile(settings_, password);
        document.Set(kMarkerSection, kMarkerKey, MarkerFor(password));
        for (const auto& [key, value] : values) document.Set(name, key, value);
        Commit();
    } catch (...) {
        loaded_ = false;
        throw;
    }
}

void SettingsManager::DeleteSession(std::u16string_view name) {
    try {
        if (Document().EraseSection(name)) Commit();
    } catch (...) {
        loaded_ = false;
        throw;
    }
}

const BlowfishCipher& SettingsManager::CipherFor(std::u16string_view password) {
    // Only the first 56 bytes key the cipher; one schedule serves every value
    // of this store under the same password.
    std::string key = ToAnsi(password);
    if (key.size() > BlowfishCipher::kMaxKeyLength) key.resize(BlowfishCipher::kMaxKeyLength);
    if (!cipher_ || key != cipherPassword_) {
        if (!cipher_) cipher_ = std::make_unique<BlowfishCipher>();
        encrypted_value::KeyCipher(*cipher_, key);
        cipherPassword_ = std::move(key);
    }
    return *cipher_;
}

std::u16string SettingsManager::EncryptValue(std::u16string_view text, std::u16string_view password) {
    return encrypted_value::Encrypt(ToAnsi(text), CipherFor(password));
}

std::u16string SettingsManager::DecryptValue(std::u16string_view value, std::u16string_view password) {
    return FromAnsi(encrypted_value::Decrypt(ToAnsi(value), CipherFor(password)));
}

bool SettingsManager::IsEncrypted() {
    return StoredMarker() != kMarkerText;
}

bool SettingsManager::CheckPassword(std::u16string_view password) {
    if (password.empty()) return false;
    return DecryptValue(StoredMarker(), password) == kMarkerText;
}

void SettingsManager::ChangePassword(std::u16string_view newPassword, std::u16string_view oldPassword) {
    const std::vector<std::u16string> names = ReadSections();
    std::unordered_map<std::u16string, SessionSettings> records;
    records.reserve(names.size());
    for (const std::u16string& name : names) {
        if (!LoadSession(name, oldPassword)) {
            throw AppError(u"The configuration file does not open with the old password. Nothing was changed.");
        }
        records.emplace(FoldedKey(name), settings_);
    }
    if (names.empty()) return;  // the marker comes with the first saved session

    try {
        Document().Set(kMarkerSection, kMarkerKey, MarkerFor(newPassword));
        // Each section is re-encrypted while the file is written, so the new
        // file is never held in memory beside the old one.
        Commit([&](std::u16string_view section, std::vector<IniDocument::Assignment>& out) {
            const auto found = records.find(FoldedKey(section));
            if (found == records.end()) return;
            StoredValues values = EncodeForFile(found->second, newPassword);
            out.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
        });
    } catch (...) {
        loaded_ = false;
        throw;
    }
    // The file now differs from the document kept here: read it afresh if
    // this store is used again.
    loaded_ = false;
}
