/*
 * Builds a configuration file straight from made-up sessions, so that a benchmark can start from
 * thousands of them without saving each through the store. Each session's fields depend only on
 * its index, so repeated runs get the same settings. The values are encoded one session at a time
 * into a document held in memory, which reaches the disk once at the end.
 */
#include "bench/BenchConfig.h"

#include "common/WinString.h"
#include "storage/ConfigFile.h"
#include "storage/DataProtection.h"
#include "storage/IniDocument.h"
#include "storage/Settingsmanager.h"

SessionSettings BenchSession(int i) {
    SessionSettings s;
    const std::u16string n = ToU16(std::to_wstring(i));
    // Loopback only: the program's alive checks reach these hosts while a
    // benchmark runs.
    s.host = u"127.0.0.1:" + ToU16(std::to_wstring(20000 + i % 40000));
    s.repeater = u"127.0.0.1:5500";
    s.idNumber = u"ID:" + n;
    // With the encryption flag below this mixes the cases: session 6 has both, session 3 only the
    // repeater, session 1 neither.
    s.useRepeater = i % 3 == 0;
    s.encryptionPlugin = u"SecureVNC";
    s.useEncryption = i % 2 == 0;
    s.user = u"admin";
    s.password = u"pw" + n;
    s.encoder = u"Tight";
    s.cursorType = 2;
    s.notification = u"Notification";
    return s;
}

std::u16string BenchSessionName(int i) { return u"Session " + ToU16(std::to_wstring(i)); }

void WriteBenchConfig(int count, bool encrypted) {
    SettingsManager store;  // for its encryption of values
    const std::u16string_view password = encrypted ? kBenchPassword : u"";
    IniDocument document;
    document.Set(kMarkerSection, kMarkerKey,
                 encrypted ? store.EncryptValue(kMarkerText, password) : std::u16string(kMarkerText));
    for (int i = 0; i < count; ++i) {
        const StoredValues values = EncodeSessionValues(BenchSession(i), [&](std::u16string_view key, std::u16string_view text) {
            // Tested first, so an encrypted file has its passwords encrypted like every other
            // value; only a plain file reaches ProtectPassword, whose failure leaves an empty
            // password.
            if (encrypted) return store.EncryptValue(text, password);
            if (key == u"password") return ProtectPassword(text).value_or(u"");
            return std::u16string(text);
        });
        for (const auto& [key, value] : values) document.Set(BenchSessionName(i), key, value);
    }
    document.Set(kThemeSection, kThemeKey, u"Windows10 Blue");
    WriteConfigFileAtomically(store.FilePath(), document);
}
