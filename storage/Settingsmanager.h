#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/ConfigFile.h"
#include "storage/ConfigLayout.h"
#include "storage/IniDocument.h"
#include "storage/SessionSettings.h"

class BlowfishCipher;

// Shown when the file on disk no longer opens with the master password this
// copy of the program holds: another copy set or changed it since.
inline constexpr std::u16string_view kChangedByAnotherCopyMessage =
    u"The configuration file was changed by another copy of the program. Restart the program to go on.";

// The configuration store. Built as a local object for one operation and
// destroyed at its end: the file is read at the first use of a store and
// every change is written at once, replacing the whole file atomically.
// Texts of a session are stored encrypted when a master password is given,
// otherwise as they are, with the session password protected by Windows data
// protection. Write failures throw AppError "Unable to write to <path>".
class SettingsManager {
public:
    // What the first read takes in. Cards: the section names, the style,
    // the password marker and what LoadCard reads, from a file of this
    // program read a piece at a time: the start of a dashboard of thousands
    // of encrypted sessions reads, but does not hold, the whole file. Any
    // other read and every change read the whole file first.
    enum class ReadScope { Whole, Cards };

    explicit SettingsManager(ReadScope scope = ReadScope::Whole);
    ~SettingsManager();
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    // Starts the first read on a thread of its own, so that it goes on
    // while the caller makes its windows; the first call that needs the
    // file waits for it. Only before that first call.
    void ReadAhead();

    // Why the file could not be read, as the system says it, or nothing when
    // it was read or is missing. The store refuses every write over a file it
    // could not read.
    std::optional<std::u16string> ReadProblem();

    // After the program could not read the file at start, its dashboard
    // shows no sessions although the file may hold some: no store writes to
    // the file again until the program is restarted (the text says why).
    // An empty text lifts the refusal.
    static void RefuseWritesForThisRun(std::u16string reason);

    // What a start needs before its sessions: the style, and whether to ask
    // for the master password. While a read started ahead goes on, taken
    // from the file's first and last pieces when they tell both; otherwise
    // from the whole read. The style from the last piece is a likely one (an
    // earlier section of the name would win): the start compares it with the
    // whole read's.
    struct FirstLook {
        std::u16string theme;
        bool encrypted = false;
    };
    FirstLook LookFirst();

    std::u16string ReadTheme();
    void WriteTheme(std::u16string_view theme);

    // Every section name in file order, the reserved ones included.
    std::vector<std::u16string> ReadSections();

    // Whether LoadSession fills in the session password. Unprotecting it
    // costs a call into Windows data protection per session, far more than
    // the rest of a load of a plain file.
    enum class SessionPassword { Load, Skip };

    // Fills Settings() from the named section; false (and Settings()
    // untouched) when the file is encrypted and the password does not open
    // it. A name without a section yields the defaults. With Skip, the
    // password field is left empty.
    bool LoadSession(std::u16string_view name, std::u16string_view password,
                     SessionPassword sessionPassword = SessionPassword::Load);
    SessionSettings& Settings() { return settings_; }

    // LoadSession of what a card shows, probes and is found by: every flag,
    // the cursor type, the host text and, when the session goes through a
    // repeater, the repeater text; the other texts stay empty (encoder its
    // default). In an encrypted file each text costs a
    // decryption, so a dashboard of thousands of cards loads only these and
    // loads the whole session when it is opened, edited, duplicated or
    // re-keyed.
    bool LoadCard(std::u16string_view name, std::u16string_view password);
    // LoadCard of many sessions at once, decrypted on every core: each
    // name's card values in the order given, nothing for one that does not
    // load. Settings() is left as it was.
    std::vector<std::optional<SessionSettings>> LoadCards(const std::vector<std::u16string>& names,
                                                          std::u16string_view password);

    // The name of the stored session whose section a save under `name`
    // would write (section names match without regard to letter case and
    // surrounding blanks), spelled as stored; nothing when there is none.
    std::optional<std::u16string> StoredSessionName(std::u16string_view name);

    void SaveSession(std::u16string_view name, std::u16string_view password);

    // An edit of a stored session saved over what other copies of the
    // program saved since the editor opened: only the fields the user
    // changed from `started` are written, onto the session as the file holds
    // it now (MergeSessionEdit). When another copy changed one of them as
    // well, `conflicts` decides: Report writes nothing and names the fields;
    // KeepEdited or TakeStored settles them. A session that is no longer in
    // the file is not written either. Throws AppError as SaveSession.
    enum class Conflicts { Report, KeepEdited, TakeStored };
    struct EditSave {
        enum class Outcome { Saved, Conflict, Removed } outcome = Outcome::Saved;
        std::vector<std::u16string_view> conflicts;  // the keys, when Conflict
        SessionSettings saved;                       // the session as written, when Saved
    };
    EditSave SaveSessionEdit(const SessionSettings& started, const SessionSettings& edited,
                             std::u16string_view password, Conflicts conflicts);
    void DeleteSession(std::u16string_view name);

    // A session taken out of the file, kept so that it can be put back
    // exactly as it was: every line as stored (encrypted values untouched)
    // at its old place.
    struct RemovedSession {
        std::u16string name;
        IniDocument::SectionCopy lines;
        std::optional<std::u16string> marker;  // the password marker it was stored under
    };
    // DeleteSession that keeps what it removed; nothing when there was no
    // such session. Like SaveSession it throws AppError, and changes
    // nothing, when the file no longer opens with the password (another copy
    // of the program set or changed it).
    std::optional<RemovedSession> RemoveSession(std::u16string_view name, std::u16string_view password);
    // Puts a removed session back. Throws AppError when a session of that
    // name exists again, when the file no longer opens with the password, or
    // when the file's master password changed since the removal (its values
    // would no longer open).
    void RestoreSession(const RemovedSession& removed, std::u16string_view password);

    // Many sessions saved in one write (an import): each under its record's
    // name, texts encoded as SaveSession encodes them, the file replaced
    // once. A session that is not to replace a stored one must find its name
    // free: otherwise (another copy of the program saved one meanwhile)
    // nothing is written and AppError says which. Gives what undoing the
    // save takes.
    struct SessionToSave {
        SessionSettings settings;
        bool replaceStored = false;
    };
    struct SavedSessions {
        std::vector<std::u16string> added;      // sections the save made
        std::vector<RemovedSession> replaced;   // the sections it wrote over, as they were
    };
    SavedSessions SaveSessions(const std::vector<SessionToSave>& sessions, std::u16string_view password);
    // Takes the added sections out and puts the replaced ones back as they
    // were, in one write. Throws AppError, writing nothing, when the file's
    // master password changed since.
    void UndoSaveSessions(const SavedSessions& saved, std::u16string_view password);

    std::u16string EncryptValue(std::u16string_view text, std::u16string_view password);
    std::u16string DecryptValue(std::u16string_view value, std::u16string_view password);
    bool IsEncrypted();
    bool CheckPassword(std::u16string_view password);

    // Re-keys every section from oldPassword to newPassword in one atomic
    // write. Reads every section first; when any does not open under the old
    // password it throws AppError and writes nothing. A file that could not
    // be read fails with "Unable to write to <path>". Returns false when the
    // file has no section to re-key: nothing is written then, and the
    // password comes with the first saved session; the place of the file
    // must still take one, or it fails with "Unable to write to <path>" too.
    bool ChangePassword(std::u16string_view newPassword, std::u16string_view oldPassword);

    const std::wstring& FilePath() const { return path_; }

    // The file as this store last read or wrote it.
    const FileStamp& Stamp() const { return stamp_; }

    // The last write of this process: the file it replaced and the file it
    // left. A change of the folder that went from the one to the other was
    // this process's own.
    struct OwnWrite {
        FileStamp before;
        FileStamp after;
    };
    static std::optional<OwnWrite> LastOwnWrite();

private:
    IniDocument& Document();
    // Drops a partial document: the next read takes in the whole file.
    void NeedWholeDocument();
    // Re-reads the file when it is no longer the one this store read; run
    // under the file's lock before every change.
    void RefreshDocument();
    void RefuseIfUnwritable();
    // Whether the file on disk still opens with the password: its marker
    // matches, or it has no marker and nothing a save could spoil.
    bool FileOpensWith(std::u16string_view password);
    template <typename Change>
    void Modify(Change&& change);
    void Commit(const IniDocument::SectionRewrite& rewrite = nullptr);
    // Fills settings_ with the texts `wanted` names decoded (the others
    // left as missing); false as LoadSession.
    template <typename Wanted>
    bool Load(std::u16string_view name, std::u16string_view password, Wanted&& wanted);
    // Whether the file opens with the password (no password: whether it is
    // plain), and the cipher its texts are read with (none for a plain file).
    bool Opens(std::u16string_view password, const BlowfishCipher*& cipher);
    // read(entries, name, cipher) of each name, on every core; nothing for
    // any name when the file does not open with the password. A plain
    // file's reads run on one thread unless they unprotect passwords.
    enum class PlainWork { Copies, Unprotects };
    template <typename Read>
    std::vector<std::optional<SessionSettings>> ReadMany(const std::vector<std::u16string>& names,
                                                        std::u16string_view password, PlainWork plainWork, Read&& read);
    std::u16string StoredMarker();
    std::u16string MarkerFor(std::u16string_view password);
    StoredValues EncodeForFile(const SessionSettings& settings, std::u16string_view password);
    const BlowfishCipher& CipherFor(std::u16string_view password);

    std::wstring path_;
    IniDocument document_;
    ReadScope scope_;
    std::future<ConfigRead> readingAhead_;
    bool loaded_ = false;
    bool partial_ = false;  // document_ holds only the lines ReadScope::Cards selects
    bool unreadable_ = false;
    unsigned long readError_ = 0;
    FileStamp stamp_;  // of the file document_ was read from or last written to
    SessionSettings settings_;

    // The password the stored marker last opened with, and that marker.
    struct OpenedMarker {
        std::u16string password;
        std::u16string marker;
    };
    std::optional<OpenedMarker> opened_;

    std::string cipherPassword_;  // ANSI password the cipher below is keyed with
    std::unique_ptr<BlowfishCipher> cipher_;
};
