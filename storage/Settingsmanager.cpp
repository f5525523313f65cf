#include "storage/Settingsmanager.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "common/AppError.h"
#include "common/ParallelFor.h"
#include "storage/AnsiCodePage.h"
#include "storage/CaseFold.h"
#include "storage/ConfigFile.h"
#include "storage/ConfigLocation.h"
#include "storage/DataProtection.h"
#include "storage/EncryptedValue.h"
#include "storage/Rijndael.h"
#include "storage/SessionMerge.h"

namespace {

bool IsCardFlag(std::u16string_view key) {
    return key != u"host" && key != u"repeater" &&
           std::find(std::begin(kCardKeys), std::end(kCardKeys), key) != std::end(kCardKeys);
}

const IniLineSelection& CardLines() {
    static const IniLineSelection lines = [] {
        std::vector<std::u16string_view> names(std::begin(kCardKeys), std::end(kCardKeys));
        names.push_back(kMarkerKey);
        names.push_back(kThemeKey);
        return IniLineSelection(names);
    }();
    return lines;
}

// Sessions encoded at once while a write of the file goes on: enough to
// keep every core busy, few enough that the new texts of the whole file are
// never held at once.
constexpr std::size_t kEncodingBatch = 256;

// A session's values as the file stores them: under the keyed cipher when
// the file has a master password (cipher given), else as typed with the
// password protected for the user. Reads nothing but its arguments, so
// many sessions can be encoded at once.
StoredValues EncodeWith(const SessionSettings& settings, const BlowfishCipher* cipher) {
    return EncodeSessionValues(settings, [&](std::u16string_view key, std::u16string_view text) {
        if (cipher) return encrypted_value::Encrypt(ToAnsi(text), *cipher);
        if (key != u"password" || text.empty()) return std::u16string(text);
        std::optional<std::u16string> protectedPassword = ProtectPassword(text);
        if (!protectedPassword) {
            throw AppError(u"Windows refused to protect the session password, so the session was not saved.");
        }
        return *std::move(protectedPassword);
    });
}

// Sessions' values encoded as a write of the file comes to them, a batch at
// a time on every core: the new texts of thousands of sessions (2048 digits
// each under a master password) are never held at once, and encoding
// overlaps the writing. The writer asks in the order the sessions are
// given, which must be the file's.
class EncodingAhead {
public:
    // Each section to be written with a session's values, and that session,
    // in the file's order.
    using Section = std::pair<std::u16string_view, const SessionSettings*>;

    EncodingAhead(const std::vector<Section>& inFileOrder, const BlowfishCipher* cipher) : cipher_(cipher) {
        sessions_.reserve(inFileOrder.size());
        position_.reserve(inFileOrder.size());
        for (const auto& [name, settings] : inFileOrder) {
            position_.emplace(FoldedKey(name), sessions_.size());
            sessions_.push_back(settings);
        }
    }

    // As the write's SectionRewrite: a named section's values, nothing for
    // any other.
    void Fill(std::u16string_view section, std::vector<IniDocument::Assignment>& out) {
        const auto found = position_.find(FoldedKey(section));
        if (found == position_.end()) return;
        StoredValues values = Take(found->second);
        out.assign(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    }

private:
    StoredValues Take(std::size_t at) {
        if (at < start_ || at >= start_ + batch_.size()) {
            start_ = at;
            batch_.assign(std::min(kEncodingBatch, sessions_.size() - at), StoredValues());
            ParallelFor(batch_.size(), [&](std::size_t i) { batch_[i] = EncodeWith(*sessions_[at + i], cipher_); }, 16);
        }
        return std::move(batch_[at - start_]);
    }

    std::vector<const SessionSettings*> sessions_;
    std::unordered_map<std::u16string, std::size_t> position_;  // by folded section name
    const BlowfishCipher* const cipher_;
    std::vector<StoredValues> batch_;
    std::size_t start_ = 0;
};

std::u16string DecryptWith(std::u16string_view value, const BlowfishCipher& cipher) {
    if (std::optional<std::string> text = encrypted_value::Decrypt(value, cipher)) return FromAnsi(*text);
    return FromAnsi(encrypted_value::Decrypt(ToAnsi(value), cipher));
}

// A session's stored texts, those `wanted` names, decoded: decrypted with
// the cipher when the file has a master password (cipher given), else as
// they are with the password unprotected. Reads nothing but its arguments,
// so many sessions can be read at once.
template <typename Wanted>
SessionSettings DecodedValues(const IniDocument::SectionEntries& entries, std::u16string_view name,
                              const BlowfishCipher* cipher, Wanted&& wanted) {
    return DecodeSessionValues(
        name, [&](std::u16string_view key) { return wanted(key) ? entries.Get(key) : std::nullopt; },
        [&](std::u16string_view key, std::u16string_view stored) {
            if (cipher) return DecryptWith(stored, *cipher);
            // A value that is no protected password is a password in the clear.
            if (key == u"password") return UnprotectPassword(stored).value_or(std::u16string(stored));
            return std::u16string(stored);
        });
}

// What a card shows, probes and is found by (see LoadCard).
SessionSettings CardValues(const IniDocument::SectionEntries& entries, std::u16string_view name,
                           const BlowfishCipher* cipher) {
    // The flags first: one of them says whether the repeater is read.
    const bool viaRepeater = DecodedValues(entries, name, cipher, IsCardFlag).useRepeater;
    return DecodedValues(entries, name, cipher, [&](std::u16string_view key) {
        return IsCardFlag(key) || key == u"host" || (viaRepeater && key == u"repeater");
    });
}

std::mutex refusalLock;
std::u16string& RefusalReason() {
    static std::u16string reason;
    return reason;
}

std::mutex lastWriteLock;
std::optional<SettingsManager::OwnWrite>& LastWrite() {
    static std::optional<SettingsManager::OwnWrite> write;
    return write;
}

}  // namespace

void SettingsManager::RefuseWritesForThisRun(std::u16string reason) {
    std::lock_guard guard(refusalLock);
    RefusalReason() = std::move(reason);
}

SettingsManager::SettingsManager(ReadScope scope) : path_(ConfigFilePath()), scope_(scope) {
    CreateFolderOf(path_);
}

SettingsManager::~SettingsManager() = default;

void SettingsManager::ReadAhead() {
    if (loaded_ || readingAhead_.valid()) return;
    const IniLineSelection* selection = scope_ == ReadScope::Cards ? &CardLines() : nullptr;
    readingAhead_ = std::async(std::launch::async, [path = path_, selection] { return ReadConfigFile(path, selection); });
}

IniDocument& SettingsManager::Document() {
    if (!loaded_) {
        // A read started ahead is taken as it is unless the whole file is
        // wanted now and the read kept only the cards' lines.
        std::optional<ConfigRead> ahead;
        if (readingAhead_.valid()) ahead = readingAhead_.get();
        if (ahead && ahead->partial && scope_ == ReadScope::Whole) ahead.reset();
        ConfigRead read =
            ahead ? std::move(*ahead) : ReadConfigFile(path_, scope_ == ReadScope::Cards ? &CardLines() : nullptr);
        document_ = std::move(read.document);
        partial_ = read.partial;
        unreadable_ = read.outcome == ReadOutcome::Unreadable;
        readError_ = read.error;
        stamp_ = read.stamp;
        loaded_ = true;
    }
    return document_;
}

std::optional<std::u16string> SettingsManager::ReadProblem() {
    Document();
    if (!unreadable_) return std::nullopt;
    return WindowsErrorText(readError_);
}

void SettingsManager::NeedWholeDocument() {
    scope_ = ReadScope::Whole;
    if (partial_) loaded_ = false;
}

void SettingsManager::RefreshDocument() {
    NeedWholeDocument();
    if (loaded_ && !unreadable_ && CurrentFileStamp(path_) == stamp_) return;
    loaded_ = false;
    Document();
}

void SettingsManager::RefuseIfUnwritable() {
    {
        std::lock_guard guard(refusalLock);
        if (!RefusalReason().empty()) throw AppError(RefusalReason());
    }
    // A file that exists but could not be read is never overwritten: the
    // sessions in it would be lost.
    if (unreadable_) throw AppError(UnableToWriteMessage(path_));
}

bool SettingsManager::FileOpensWith(std::u16string_view password) {
    IniDocument& document = Document();
    const std::optional<std::u16string_view> marker = document.Get(kMarkerSection, kMarkerKey);
    if (!marker) {
        if (password.empty()) return true;  // a plain file
        const std::vector<std::u16string> names = document.SectionNames();
        return std::all_of(names.begin(), names.end(), IsReservedSectionName);
    }
    if (password.empty()) return *marker == kMarkerText;
    return DecryptValue(*marker, password) == kMarkerText;
}

// One read-modify-write: under the file's lock, on the file as it is now.
template <typename Change>
void SettingsManager::Modify(Change&& change) {
    ConfigFileLock lock(path_);
    try {
        RefreshDocument();
        RefuseIfUnwritable();
        change(document_);
        Commit();
    } catch (...) {
        loaded_ = false;  // drop the unwritten change
        throw;
    }
}

void SettingsManager::Commit(const IniDocument::SectionRewrite& rewrite) {
    RefuseIfUnwritable();
    DeleteLeftoverTempFiles(path_);
    const FileStamp before = stamp_;  // the file read under this lock
    WriteConfigFileAtomically(path_, document_, rewrite);
    // Still under the lock: the file in place is the one just written.
    stamp_ = CurrentFileStamp(path_).value_or(FileStamp{true});
    std::lock_guard guard(lastWriteLock);
    LastWrite() = OwnWrite{before, stamp_};
}

std::optional<SettingsManager::OwnWrite> SettingsManager::LastOwnWrite() {
    std::lock_guard guard(lastWriteLock);
    return LastWrite();
}

SettingsManager::FirstLook SettingsManager::LookFirst() {
    if (!loaded_ && readingAhead_.valid()) {
        if (const std::optional<ConfigEnds> ends = ReadConfigEnds(path_)) {
            // The marker comes with the file's first session, near its start.
            const std::optional<std::u16string_view> marker = ends->first.Get(kMarkerSection, kMarkerKey);
            std::optional<std::u16string_view> theme = ends->first.Get(kThemeSection, kThemeKey);
            if (!theme) theme = ends->last.Get(kThemeSection, kThemeKey);
            if (marker && theme) return FirstLook{std::u16string(*theme), *marker != kMarkerText};
        }
    }
    return FirstLook{ReadTheme(), IsEncrypted()};
}

std::u16string SettingsManager::ReadTheme() {
    return std::u16string(Document().Get(kThemeSection, kThemeKey).value_or(kDefaultTheme));
}

void SettingsManager::WriteTheme(std::u16string_view theme) {
    Modify([&](IniDocument& document) { document.Set(kThemeSection, kThemeKey, theme); });
}

std::vector<std::u16string> SettingsManager::ReadSections() {
    return Document().SectionNames();
}

std::u16string SettingsManager::StoredMarker() {
    return std::u16string(Document().Get(kMarkerSection, kMarkerKey).value_or(kMarkerText));
}

bool SettingsManager::Opens(std::u16string_view password, const BlowfishCipher*& cipher) {
    if (password.empty()) {
        cipher = nullptr;
        // Without a password only a plain file opens.
        return Document().Get(kMarkerSection, kMarkerKey).value_or(kMarkerText) == kMarkerText;
    }
    if (!CheckPassword(password)) return false;
    cipher = &CipherFor(password);
    return true;
}

template <typename Read>
std::vector<std::optional<SessionSettings>> SettingsManager::ReadMany(const std::vector<std::u16string>& names,
                                                                      std::u16string_view password, PlainWork plainWork,
                                                                      Read&& read) {
    std::vector<std::optional<SessionSettings>> sessions(names.size());
    const BlowfishCipher* cipher = nullptr;
    if (!Opens(password, cipher)) return sessions;
    const IniDocument& document = Document();
    const auto readOne = [&](std::size_t i) { sessions[i] = read(document.Entries(names[i]), names[i], cipher); };
    // Plain texts only copied go faster on one thread: two threads copying
    // at once only wait for each other's heap.
    if (!cipher && plainWork == PlainWork::Copies) {
        for (std::size_t i = 0; i < names.size(); ++i) readOne(i);
        return sessions;
    }
    // Thousands of decryptions, or of unprotected passwords: on every core.
    ParallelFor(names.size(), readOne);
    return sessions;
}

template <typename Wanted>
bool SettingsManager::Load(std::u16string_view name, std::u16string_view password, Wanted&& wanted) {
    const BlowfishCipher* cipher = nullptr;
    if (!Opens(password, cipher)) return false;
    settings_ = DecodedValues(Document().Entries(name), name, cipher, wanted);
    return true;
}

bool SettingsManager::LoadSession(std::u16string_view name, std::u16string_view password,
                                  SessionPassword sessionPassword) {
    NeedWholeDocument();
    const bool skipPassword = sessionPassword == SessionPassword::Skip;
    return Load(name, password, [&](std::u16string_view key) { return !(skipPassword && key == u"password"); });
}

bool SettingsManager::LoadCard(std::u16string_view name, std::u16string_view password) {
    // The alive check probes the host; the card shows and is found by the
    // repeater instead when the session goes through one. Only those texts
    // are decrypted; the flags cost nothing.
    std::optional<SessionSettings> card = std::move(LoadCards({std::u16string(name)}, password).front());
    if (!card) return false;
    settings_ = *std::move(card);
    return true;
}

std::vector<std::optional<SessionSettings>> SettingsManager::LoadCards(const std::vector<std::u16string>& names,
                                                                       std::u16string_view password) {
    return ReadMany(names, password, PlainWork::Copies, CardValues);
}

StoredValues SettingsManager::EncodeForFile(const SessionSettings& settings, std::u16string_view password) {
    return EncodeWith(settings, password.empty() ? nullptr : &CipherFor(password));
}

std::u16string SettingsManager::MarkerFor(std::u16string_view password) {
    return password.empty() ? std::u16string(kMarkerText) : EncryptValue(kMarkerText, password);
}

std::optional<std::u16string> SettingsManager::StoredSessionName(std::u16string_view name) {
    for (std::u16string& stored : Document().SectionNames()) {
        if (!IsReservedSectionName(stored) && EqualsIgnoreCase(stored, TrimIniBlanks(name))) return std::move(stored);
    }
    return std::nullopt;
}

void SettingsManager::SaveSession(std::u16string_view name, std::u16string_view password) {
    // The program's own sections never take a session's keys.
    if (IsReservedSectionName(name)) {
        throw AppError(u"\"" + std::u16string(TrimIniBlanks(name)) +
                       u"\" is a name the program keeps its own settings under. Choose another name.");
    }
    const StoredValues values = EncodeForFile(settings_, password);
    Modify([&](IniDocument& document) {
        // Another copy of the program may have set or changed the master
        // password since this one read the file: values written under this
        // copy's password would then be unreadable beside the others.
        if (!FileOpensWith(password)) throw AppError(std::u16string(kChangedByAnotherCopyMessage));
        document.Set(kMarkerSection, kMarkerKey, MarkerFor(password));
        for (const auto& [key, value] : values) document.Set(name, key, value);
    });
}

SettingsManager::EditSave SettingsManager::SaveSessionEdit(const SessionSettings& started,
                                                           const SessionSettings& edited,
                                                           std::u16string_view password, Conflicts conflicts) {
    EditSave result;
    ConfigFileLock lock(path_);
    try {
        RefreshDocument();
        RefuseIfUnwritable();
        if (!FileOpensWith(password)) throw AppError(std::u16string(kChangedByAnotherCopyMessage));
        const std::optional<std::u16string> name = StoredSessionName(edited.name);
        if (!name) {
            result.outcome = EditSave::Outcome::Removed;
            return result;
        }
        if (!Load(*name, password, [](std::u16string_view) { return true; })) {
            throw AppError(std::u16string(kChangedByAnotherCopyMessage));
        }
        const SessionSettings stored = settings_;
        SessionMerge merge = MergeSessionEdit(started, edited, stored);
        if (!merge.conflicts.empty()) {
            if (conflicts == Conflicts::Report) {
                result.outcome = EditSave::Outcome::Conflict;
                result.conflicts = std::move(merge.conflicts);
                return result;
            }
            if (conflicts == Conflicts::TakeStored) merge.merged = TakeStoredValues(merge.merged, stored, merge.conflicts);
        }
        settings_ = merge.merged;
        const StoredValues values = EncodeForFile(settings_, password);
        document_.Set(kMarkerSection, kMarkerKey, MarkerFor(password));
        for (const auto& [key, value] : values) document_.Set(*name, key, value);
        Commit();
        result.saved = settings_;
    } catch (...) {
        loaded_ = false;  // drop the unwritten change
        throw;
    }
    return result;
}

void SettingsManager::DeleteSession(std::u16string_view name) {
    if (IsReservedSectionName(name)) return;  // never the style or the password marker
    ConfigFileLock lock(path_);
    try {
        RefreshDocument();
        if (document_.EraseSection(name)) Commit();
    } catch (...) {
        loaded_ = false;
        throw;
    }
}

std::optional<SettingsManager::RemovedSession> SettingsManager::RemoveSession(std::u16string_view name,
                                                                              std::u16string_view password) {
    if (IsReservedSectionName(name)) return std::nullopt;
    ConfigFileLock lock(path_);
    try {
        RefreshDocument();
        std::optional<IniDocument::SectionCopy> lines = document_.CopySection(name);
        if (!lines) return std::nullopt;
        // A copy whose password went stale would offer to put the session
        // back under a password that no longer opens the file.
        if (!FileOpensWith(password)) throw AppError(std::u16string(kChangedByAnotherCopyMessage));
        RemovedSession removed{std::u16string(name), std::move(*lines), std::nullopt};
        if (const auto marker = document_.Get(kMarkerSection, kMarkerKey)) removed.marker = std::u16string(*marker);
        document_.EraseSection(name);
        Commit();
        return removed;
    } catch (...) {
        loaded_ = false;
        throw;
    }
}

void SettingsManager::RestoreSession(const RemovedSession& removed, std::u16string_view password) {
    Modify([&](IniDocument& document) {
        if (!FileOpensWith(password)) throw AppError(std::u16string(kChangedByAnotherCopyMessage));
        // Values stored under one password must go back under the same one
        // (a file without a marker is a plain one).
        const std::u16string_view now = document.Get(kMarkerSection, kMarkerKey).value_or(kMarkerText);
        if (now != std::u16string_view(removed.marker.value_or(std::u16string(kMarkerText)))) {
            throw AppError(std::u16string(kChangedByAnotherCopyMessage));
        }
        document.InsertSection(removed.lines);
    });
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
    return DecryptWith(value, CipherFor(password));
}

bool SettingsManager::IsEncrypted() {
    return StoredMarker() != kMarkerText;
}

bool SettingsManager::CheckPassword(std::u16string_view password) {
    if (password.empty()) return false;
    const std::u16string_view marker = Document().Get(kMarkerSection, kMarkerKey).value_or(kMarkerText);
    // Every load asks: the marker is decrypted once for a password.
    if (opened_ && opened_->password == password && opened_->marker == marker) return true;
    if (DecryptValue(marker, password) != kMarkerText) return false;
    opened_ = OpenedMarker{std::u16string(password), std::u16string(marker)};
    return true;
}

bool SettingsManager::ChangePassword(std::u16string_view newPassword, std::u16string_view oldPassword) {
    ConfigFileLock lock(path_);
    RefreshDocument();
    RefuseIfUnwritable();
    if (!FileOpensWith(oldPassword)) throw AppError(std::u16string(kChangedByAnotherCopyMessage));
    const std::vector<std::u16string> names = ReadSections();
    const std::vector<std::optional<SessionSettings>> records =
        ReadMany(names, oldPassword, PlainWork::Unprotects,
                 [](const IniDocument::SectionEntries& entries, std::u16string_view name, const BlowfishCipher* cipher) {
                     return DecodedValues(entries, name, cipher, [](std::u16string_view) { return true; });
                 });
    if (std::any_of(records.begin(), records.end(), [](const auto& record) { return !record; })) {
        throw AppError(u"The configuration file does not open with the old password. Nothing was changed.");
    }
    if (names.empty()) {
        // The marker comes with the first saved session; a save that cannot
        // be made is said now, not when the password has been taken.
        CheckWritableBeside(path_);
        return false;
    }

    try {
        Document().Set(kMarkerSection, kMarkerKey, MarkerFor(newPassword));
        // Sections are re-encrypted while the file is written (`names` is in
        // the file's order), so the new file is never held in memory beside
        // the old one.
        std::vector<EncodingAhead::Section> inFileOrder;
        for (std::size_t i = 0; i < names.size(); ++i) inFileOrder.emplace_back(names[i], &*records[i]);
        EncodingAhead encoding(inFileOrder, newPassword.empty() ? nullptr : &CipherFor(newPassword));
        Commit([&](std::u16string_view section, std::vector<IniDocument::Assignment>& out) { encoding.Fill(section, out); });
    } catch (...) {
        loaded_ = false;
        throw;
    }
    // The file now differs from the document kept here: read it afresh if
    // this store is used again.
    loaded_ = false;
    return true;
}

// Saving many sessions at once and taking them back out: one read, one
// write of the whole file, however many sessions an import brings.

SettingsManager::SavedSessions SettingsManager::SaveSessions(const std::vector<SessionToSave>& sessions,
                                                             std::u16string_view password) {
    for (const SessionToSave& session : sessions) {
        if (IsReservedSectionName(session.settings.name)) {
            throw AppError(u"\"" + std::u16string(TrimIniBlanks(session.settings.name)) +
                           u"\" is a name the program keeps its own settings under. Choose another name.");
        }
    }
    SavedSessions saved;
    ConfigFileLock lock(path_);
    try {
        RefreshDocument();
        RefuseIfUnwritable();
        IniDocument& document = document_;
        if (!FileOpensWith(password)) throw AppError(std::u16string(kChangedByAnotherCopyMessage));
        std::unordered_map<std::u16string, const SessionSettings*> byName;
        for (const SessionToSave& session : sessions) {
            const std::u16string_view name = session.settings.name;
            if (!byName.emplace(FoldedKey(TrimIniBlanks(name)), &session.settings).second) {
                throw AppError(u"The import holds \"" + std::u16string(name) + u"\" twice. Nothing was imported.");
            }
            if (!document.HasSection(name)) {
                saved.added.emplace_back(name);
                // The section's place; its values come as the file is written.
                document.Set(name, u"host", u"");
                continue;
            }
            if (!session.replaceStored) {
                throw AppError(u"A session named \"" + std::u16string(name) +
                               u"\" was saved while the import was shown. Nothing was imported; import the file again.");
            }
            RemovedSession old{std::u16string(name), *document.CopySection(name), std::nullopt};
            if (const auto marker = document.Get(kMarkerSection, kMarkerKey)) old.marker = std::u16string(*marker);
            saved.replaced.push_back(std::move(old));
        }
        document.Set(kMarkerSection, kMarkerKey, MarkerFor(password));

        // Protecting or encrypting thousands of values takes as long as the
        // write: done on every core while the file is written, in the order
        // the writer comes to the sessions.
        const std::vector<std::u16string> names = document.SectionNames();
        std::vector<EncodingAhead::Section> inFileOrder;
        for (const std::u16string& name : names) {
            const auto found = byName.find(FoldedKey(name));
            if (found != byName.end()) inFileOrder.emplace_back(name, found->second);
        }
        EncodingAhead encoding(inFileOrder, password.empty() ? nullptr : &CipherFor(password));
        Commit([&](std::u16string_view section, std::vector<IniDocument::Assignment>& out) { encoding.Fill(section, out); });
    } catch (...) {
        loaded_ = false;  // drop the unwritten change
        throw;
    }
    // The written values are not kept here: read the file afresh if this
    // store is used again.
    loaded_ = false;
    return saved;
}

void SettingsManager::UndoSaveSessions(const SavedSessions& saved, std::u16string_view password) {
    Modify([&](IniDocument& document) {
        if (!FileOpensWith(password)) throw AppError(std::u16string(kChangedByAnotherCopyMessage));
        // A replaced section's old values are stored under the password the
        // file had then; they go back only under the same one.
        const std::u16string_view now = document.Get(kMarkerSection, kMarkerKey).value_or(kMarkerText);
        for (const RemovedSession& old : saved.replaced) {
            if (now != std::u16string_view(old.marker.value_or(std::u16string(kMarkerText)))) {
                throw AppError(std::u16string(kChangedByAnotherCopyMessage));
            }
        }
        document.EraseSections(saved.added);
        for (const RemovedSession& old : saved.replaced) {
            document.EraseSection(old.name);
            document.InsertSection(old.lines);
        }
    });
}
