#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The text of an ini file, read and written with the syntax of the Windows
// profile functions, so that files stay interchangeable with programs that
// use them:
//  - lines end at CR LF, LF or a lone CR; blanks around every line are ignored;
//  - a line starting with "[" and holding a "]" opens a section named by the
//    text up to its last "]"; other non-blank lines are entries "name=value";
//  - section and key names match without regard to case, keep the spelling
//    first written, and are trimmed; the first of duplicates wins;
//  - values are trimmed, and one pair of enclosing double or single quotes
//    is stripped on reading.
// Lines that are not touched are written back exactly as they were read.
//
// The document keeps the file's text once and refers into it; only names
// and values set since parsing are held separately.
class IniDocument {
    struct Section;

public:
    IniDocument();
    static IniDocument Parse(std::u16string text);
    // Parse of the blocks' text one after the other, each block ending with
    // a whole line; kept as they are, without one text made of them all.
    static IniDocument ParseBlocks(std::vector<std::u16string> blocks);

    IniDocument(IniDocument&&) noexcept;
    IniDocument& operator=(IniDocument&&) noexcept;
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;
    ~IniDocument();

    // Named sections in file order, each once, with its first spelling.
    std::vector<std::u16string> SectionNames() const;
    bool HasSection(std::u16string_view section) const;

    // The value of the first entry named key in the first section named
    // section; nothing when either is missing or the entry has no "=".
    std::optional<std::u16string_view> Get(std::u16string_view section, std::u16string_view key) const;

    // The entries of the first section of a name, found once for reading
    // many of its keys; Get(key) reads as Get(section, key) does. Valid until
    // the document changes.
    class SectionEntries {
    public:
        std::optional<std::u16string_view> Get(std::u16string_view key) const;

    private:
        friend class IniDocument;
        explicit SectionEntries(const Section* section) : section_(section) {}
        const Section* section_;  // null when there is none
    };
    SectionEntries Entries(std::u16string_view section) const;

    // The names of the first section's entries that have a value, in file
    // order, each once with its first spelling. Valid until the document
    // changes.
    std::vector<std::u16string_view> KeyNames(std::u16string_view section) const;

    // Rewrites the entry in place, or adds it after the section's last entry;
    // a new section goes to the end. Throws AppError, changing nothing, for a
    // new section's name, a key or a value the file cannot carry.
    void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    // Set that takes the value's text over instead of copying it: thousands
    // of 2048-digit values set at once.
    void SetTaking(std::u16string_view section, std::u16string_view key, std::u16string&& value);

    // Removes every section of that name with all its lines.
    bool EraseSection(std::u16string_view section);
    // EraseSection for many names in one pass over the file, with the blank
    // line written before each section (which a file read back holds as the
    // last line of the section above); gives how many names had a section.
    std::size_t EraseSections(const std::vector<std::u16string>& sections);

    // The first section of a name as it stands in the file: its header and
    // every line up to the next header, each ended by CR LF; and the names of
    // the sections around it. Nothing when there is no such section.
    struct SectionCopy {
        std::u16string text;
        std::optional<std::u16string> previousSection;
        std::optional<std::u16string> nextSection;
    };
    std::optional<SectionCopy> CopySection(std::u16string_view section) const;
    // Puts a section copied by CopySection back, line for line, where it
    // was: after the section that came before it, else before the one that
    // came after it, else at the end. Throws AppError when the text is not
    // one section or its name is taken.
    void InsertSection(const SectionCopy& copy);

    // Values given to a section while the document is written out, without
    // being kept: a whole file can be rewritten value by value without a
    // second copy of it in memory.
    using Assignment = std::pair<std::u16string_view, std::u16string>;
    using SectionRewrite = std::function<void(std::u16string_view section, std::vector<Assignment>& out)>;
    using Sink = std::function<void(std::u16string_view chunk)>;

    // Writes the document as CRLF-terminated lines. Throws AppError (before
    // or during output) when a rewritten value cannot be carried.
    void Write(const Sink& sink, const SectionRewrite& rewrite = nullptr) const;
    // The same text appended to `text`, room for it made once beforehand.
    void AppendTo(std::u16string& text, const SectionRewrite& rewrite = nullptr) const;
    std::u16string ToText() const;

    // A section name may not be empty after trimming and may not contain
    // "]", CR or LF; a value may not contain CR or LF.
    static void ValidateSectionName(std::u16string_view name);
    static void ValidateKeyName(std::u16string_view name);
    static void ValidateValue(std::u16string_view key, std::u16string_view value);

private:
    struct Line {
        std::u16string_view raw;    // as read, without its line end
        std::u16string_view name;   // trimmed entry name
        std::u16string_view value;  // trimmed text after "=", quotes kept
        const std::u16string* replacement = nullptr;  // value set since parsing
        bool isEntry = false;
        bool hasValue = false;
    };
    struct Section {
        std::u16string_view name;    // trimmed; empty for the lines before the first header
        std::u16string_view header;  // raw header line; empty for a section added since parsing
        std::vector<Line> lines;
        bool named = false;
        bool blankLineBefore = false;
        bool erased = false;
    };

    const Section* FindSection(std::u16string_view trimmedName) const;
    Section* FindSection(std::u16string_view trimmedName);
    static std::size_t InsertionPoint(const Section& section);
    std::u16string_view Keep(std::u16string_view text);
    bool HasContent() const;

    void ParseLines(std::u16string_view all);
    void RebuildIndex();
    template <typename Put>
    void WriteTo(Put&& sink, const SectionRewrite& rewrite) const;

    std::unique_ptr<std::u16string> source_;
    std::vector<std::unique_ptr<std::u16string>> insertedSources_;  // texts of inserted sections
    std::deque<std::u16string> owned_;
    std::vector<Section> sections_;
    std::unordered_map<std::u16string, std::size_t> index_;
};

// The lines of an ini text that a reader of some keys alone needs: every
// section header, and the entries named as one of the given names in any
// letter case (with or without "="). Parsed, the lines kept answer
// SectionNames() and Get() of those names exactly as the whole text does,
// since what a line is depends on that line alone. A file of thousands of
// encrypted sessions is read this way at start without holding it whole.
class IniLineSelection {
public:
    explicit IniLineSelection(const std::vector<std::u16string_view>& entryNames);

    // Appends the kept lines of `text` to `kept`, each ended by LF, and gives
    // how many characters were taken: whole lines only unless `last`, the
    // rest being the start of a line the next piece goes on with.
    std::size_t Take(std::u16string_view text, bool last, std::u16string& kept) const;

private:
    bool Keeps(std::u16string_view line) const;
    std::vector<std::u16string> foldedNames_;
};

// True for the characters the profile functions trim around lines, names and
// values.
bool IsIniBlank(char16_t c);
std::u16string_view TrimIniBlanks(std::u16string_view text);

// How a value is written so that it reads back exactly: quoted when it has
// blanks at either end or is itself enclosed in a pair of quotes.
std::u16string EncodeIniValue(std::u16string_view value);
std::u16string_view DecodeIniValue(std::u16string_view stored);
