/*
 * Reads INI text into sections of lines, changes them in memory and writes them out again, leaving
 * lines nobody touched as they were apart from their line ends. Sections and lines are views into
 * texts the document owns (source_, insertedSources_, owned_), so those must outlive them. index_
 * maps a folded name to the position of its first live section, and lookups by name go through it,
 * so whatever adds, moves or erases sections must keep it in step. Set records a replacement
 * beside the original line, and WriteTo picks between the two. IniLineSelection filters raw text
 * without a document.
 */
#include "storage/IniDocument.h"

#include <algorithm>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/AppError.h"
#include "storage/CaseFold.h"

// Line ends count as blanks too. The range stops at 0x200A, so a zero-width space (0x200B) stays
// part of a name or value.
bool IsIniBlank(char16_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x1A:  // DOS end-of-file mark
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// The result is a view into the caller's text, empty when everything is blank; it must not outlive
// that text.
std::u16string_view TrimIniBlanks(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsIniBlank(text[begin])) ++begin;
    while (end > begin && IsIniBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

namespace {

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

// The size test keeps a lone quote, which is both first and last character, from counting as a
// pair.
bool IsEnclosedInQuotes(std::u16string_view value) {
    return value.size() > 1 && IsQuote(value.front()) && value.back() == value.front();
}

// Parsing trims a value and DecodeIniValue removes one pair of quotes, so a value either would
// change needs a pair around it: "a" with its own quotes is stored as ""a"" and reads back as "a".
bool NeedsQuotes(std::u16string_view value) {
    return !value.empty() && (IsIniBlank(value.front()) || IsIniBlank(value.back()) || IsEnclosedInQuotes(value));
}

// Where the line from start ends (at its CR or LF), or the text's size: the
// one scan over every character of the file, so eight characters are
// compared at once (most lines are 2048-digit values).
std::size_t LineEndFrom(std::u16string_view text, std::size_t start) {
    const char16_t* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = start;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= size; i += 8) {
        const __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(group, cr), _mm_cmpeq_epi16(group, lf)));
        // The mask has two bits for each character, so the lowest set bit is halved: a CR at
        // character 3 sets bits 6 and 7, and 6 / 2 = 3. Fewer than eight characters left over go
        // to the plain loop below.
        if (found != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found))) / 2;
    }
#endif
    while (i < size && data[i] != u'\r' && data[i] != u'\n') ++i;
    return i;
}

}  // namespace

std::u16string EncodeIniValue(std::u16string_view value) {
    if (!NeedsQuotes(value)) return std::u16string(value);
    std::u16string quoted;
    quoted.reserve(value.size() + 2);
    quoted += u'"';
    quoted += value;
    quoted += u'"';
    return quoted;
}

std::u16string_view DecodeIniValue(std::u16string_view stored) {
    if (IsEnclosedInQuotes(stored)) return stored.substr(1, stored.size() - 2);
    return stored;
}

IniDocument::IniDocument() {
    sections_.emplace_back();  // the lines before the first header
}

IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;
IniDocument::~IniDocument() = default;

IniDocument IniDocument::Parse(std::u16string text) {
    IniDocument doc;
    // The text sits on the heap so that its characters stay put when the document is moved; a
    // short string moved as a direct member would take its characters along and leave the views
    // dangling.
    doc.source_ = std::make_unique<std::u16string>(std::move(text));
    doc.ParseLines(*doc.source_);
    return doc;
}

IniDocument IniDocument::ParseBlocks(std::vector<std::u16string> blocks) {
    IniDocument doc;
    for (std::u16string& block : blocks) {
        auto kept = std::make_unique<std::u16string>(std::move(block));
        // The views made here point into the heap string, so handing its pointer to source_ or
        // insertedSources_ afterwards leaves them valid. A line does not continue from one block
        // into the next.
        doc.ParseLines(*kept);
        if (!doc.source_) {
            doc.source_ = std::move(kept);
        } else {
            doc.insertedSources_.push_back(std::move(kept));
        }
    }
    return doc;
}

// Adds the lines of `all` to the document, the first of them to the section
// its last line is in.
void IniDocument::ParseLines(std::u16string_view all) {
    std::size_t start = 0;
    while (start < all.size()) {
        // A line ends at CR LF, LF or a lone CR (files from old Mac tools).
        std::size_t end = LineEndFrom(all, start);
        std::size_t next = all.size();
        if (end < all.size()) {
            next = end + 1;
            if (all[end] == u'\r' && next < all.size() && all[next] == u'\n') ++next;
        }
        const std::u16string_view raw = all.substr(start, end - start);
        start = next;

        const std::u16string_view content = TrimIniBlanks(raw);
        if (!content.empty() && content.front() == u'[') {
            // The last bracket closes the name, so "[a]b]" names the section "a]b". A line with
            // "[" but no "]" falls through and becomes an ordinary entry.
            const std::size_t close = content.rfind(u']');
            if (close != std::u16string_view::npos) {
                Section section;
                section.header = raw;
                section.name = TrimIniBlanks(content.substr(1, close - 1));
                // "[]" starts a section without a name: its lines are kept and written, but no
                // look-up by name reaches them.
                section.named = !section.name.empty();
                sections_.push_back(std::move(section));
                if (sections_.back().named) {
                    // try_emplace keeps the position already there, so the first section of a name
                    // wins; later ones stay in sections_ only to be written back.
                    index_.try_emplace(FoldedKey(sections_.back().name), sections_.size() - 1);
                }
                continue;
            }
        }

        Line line;
        line.raw = raw;
        // Every line that is not blank counts as an entry, even a remark: "; note" becomes an
        // entry of that name without a value.
        line.isEntry = !content.empty();
        if (line.isEntry) {
            // Only the first "=" splits the line: "a=b=c" is key "a" with value "b=c".
            const std::size_t equals = content.find(u'=');
            if (equals == std::u16string_view::npos) {
                line.name = content;
            } else {
                line.name = TrimIniBlanks(content.substr(0, equals));
                line.value = TrimIniBlanks(content.substr(equals + 1));
                line.hasValue = true;
            }
        }
        sections_.back().lines.push_back(line);
    }
}

// Expects a name already trimmed. The pointer goes into sections_, so it is good only until a
// section is added or inserted.
const IniDocument::Section* IniDocument::FindSection(std::u16string_view trimmedName) const {
    if (trimmedName.empty()) return nullptr;
    const auto found = index_.find(FoldedKey(trimmedName));
    return found == index_.end() ? nullptr : &sections_[found->second];
}

IniDocument::Section* IniDocument::FindSection(std::u16string_view trimmedName) {
    return const_cast<Section*>(std::as_const(*this).FindSection(trimmedName));
}

std::vector<std::u16string> IniDocument::SectionNames() const {
    std::vector<std::u16string> names;
    names.reserve(index_.size());
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& section = sections_[i];
        if (section.erased || !section.named) continue;
        // Only the first section of a name counts.
        if (index_.at(FoldedKey(section.name)) == i) names.emplace_back(section.name);
    }
    return names;
}

bool IniDocument::HasSection(std::u16string_view section) const {
    return FindSection(TrimIniBlanks(section)) != nullptr;
}

IniDocument::SectionEntries IniDocument::Entries(std::u16string_view section) const {
    return SectionEntries(FindSection(TrimIniBlanks(section)));
}

std::optional<std::u16string_view> IniDocument::SectionEntries::Get(std::u16string_view key) const {
    if (!section_) return std::nullopt;
    key = TrimIniBlanks(key);
    for (const Line& line : section_->lines) {
        // The first line with the key decides: if it has no "=" and no replacement the answer is
        // nothing, and later lines of that key are not tried.
        if (!line.isEntry || !EqualsIgnoreCase(line.name, key)) continue;
        // A replacement is kept as the caller gave it and gets its quotes only when written, so it
        // must not be decoded here.
        if (line.replacement) return std::u16string_view(*line.replacement);
        if (!line.hasValue) return std::nullopt;
        return DecodeIniValue(line.value);
    }
    return std::nullopt;
}

std::vector<std::u16string_view> IniDocument::KeyNames(std::u16string_view section) const {
    std::vector<std::u16string_view> names;
    const Section* found = FindSection(TrimIniBlanks(section));
    if (!found) return names;
    for (const Line& line : found->lines) {
        if (!line.isEntry || !(line.hasValue || line.replacement)) continue;
        // Keys that differ only in case count as one and keep the spelling of their first line.
        const bool seen = std::any_of(names.begin(), names.end(),
                                      [&](std::u16string_view name) { return EqualsIgnoreCase(name, line.name); });
        if (!seen) names.push_back(line.name);
    }
    return names;
}

std::optional<std::u16string_view> IniDocument::Get(std::u16string_view section, std::u16string_view key) const {
    return Entries(section).Get(key);
}

void IniDocument::ValidateSectionName(std::u16string_view name) {
    const std::u16string_view trimmed = TrimIniBlanks(name);
    if (trimmed.empty()) throw AppError(u"A session needs a name that is not empty.");
    if (trimmed.find_first_of(u"]\r\n") != std::u16string_view::npos) {
        throw AppError(u"The name \"" + std::u16string(trimmed) +
                       u"\" cannot be stored: names may not contain \"]\" or line breaks.");
    }
}

void IniDocument::ValidateKeyName(std::u16string_view name) {
    const std::u16string_view trimmed = TrimIniBlanks(name);
    // A leading "[" could make the written line read back as a header, and an "=" would end the
    // key too early.
    if (trimmed.empty() || trimmed.front() == u'[' || trimmed.find_first_of(u"=\r\n") != std::u16string_view::npos) {
        throw AppError(u"The key \"" + std::u16string(name) + u"\" cannot be stored.");
    }
}

void IniDocument::ValidateValue(std::u16string_view key, std::u16string_view value) {
    // LineEndFrom gives the text's size only when it meets no CR or LF.
    if (LineEndFrom(value, 0) != value.size()) {
        throw AppError(u"The value of \"" + std::u16string(key) +
                       u"\" cannot be stored: it contains a line break.");
    }
}

std::u16string_view IniDocument::Keep(std::u16string_view text) {
    // Copies a caller's text into the document, so that a name may refer to it after the caller's
    // string is gone. Views and replacement pointers refer to elements of owned_, so these must
    // not move when it grows.
    return owned_.emplace_back(text);
}

bool IniDocument::HasContent() const {
    // From the end: a document that has content mostly has it in its last
    // section, and sections are added one after another by the thousand.
    return std::any_of(sections_.rbegin(), sections_.rend(), [](const Section& s) {
        return !s.erased && (s.named || !s.header.empty() || !s.lines.empty());
    });
}

// The place right after the last entry, so that blank lines at the section's end stay below a new
// key: for "a=1", "b=2" and a blank line it is 2. Without entries it is 0.
std::size_t IniDocument::InsertionPoint(const Section& section) {
    std::size_t point = section.lines.size();
    while (point > 0 && !section.lines[point - 1].isEntry) --point;
    return point;
}

void IniDocument::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    SetTaking(section, key, std::u16string(value));
}

void IniDocument::SetTaking(std::u16string_view section, std::u16string_view key, std::u16string&& value) {
    // All checks, the section name's included, come before the first change, so a throw leaves the
    // document as it was.
    ValidateKeyName(key);
    ValidateValue(key, value);
    section = TrimIniBlanks(section);
    key = TrimIniBlanks(key);

    Section* target = FindSection(section);
    if (!target) {
        ValidateSectionName(section);  // a section read from the file is carried as it is
        Section added;
        added.blankLineBefore = HasContent();
        added.named = true;
        added.name = Keep(section);
        sections_.push_back(std::move(added));
        index_.emplace(FoldedKey(section), sections_.size() - 1);
        // Taken only after push_back, which may move the sections to new memory.
        target = &sections_.back();
    }
    const std::u16string* replacement = &owned_.emplace_back(std::move(value));
    // Replaces the first line with the key, the same one Get reads; further lines with that key
    // keep their text.
    for (Line& line : target->lines) {
        if (line.isEntry && EqualsIgnoreCase(line.name, key)) {
            line.replacement = replacement;
            return;
        }
    }
    Line line;
    line.isEntry = true;
    line.hasValue = true;
    line.name = Keep(key);
    line.replacement = replacement;
    target->lines.insert(target->lines.begin() + static_cast<std::ptrdiff_t>(InsertionPoint(*target)), line);
}

bool IniDocument::EraseSection(std::u16string_view section) {
    section = TrimIniBlanks(section);
    if (!FindSection(section)) return false;
    // Sections of the same name further down are marked as well; otherwise one of them would
    // become the readable section once the text is written and read again. Marking instead of
    // removing keeps the positions in index_ right.
    for (Section& candidate : sections_) {
        if (candidate.named && !candidate.erased && EqualsIgnoreCase(candidate.name, section)) {
            candidate.erased = true;
        }
    }
    index_.erase(FoldedKey(section));
    return true;
}

// Collects the folded names first and then marks all matches in one pass. The result counts
// distinct names found, not sections: "A", "a" and an unknown name give 1.
std::size_t IniDocument::EraseSections(const std::vector<std::u16string>& sections) {
    std::unordered_set<std::u16string> folded;
    for (const std::u16string& section : sections) {
        const std::u16string_view trimmed = TrimIniBlanks(section);
        if (FindSection(trimmed)) folded.insert(FoldedKey(trimmed));
    }
    if (folded.empty()) return 0;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        Section& candidate = sections_[i];
        if (!candidate.named || candidate.erased || !folded.count(FoldedKey(candidate.name))) continue;
        candidate.erased = true;
        // A section read from the file took the blank line written before
        // its header as the last line of the section above: it goes too.
        if (i > 0 && !candidate.header.empty()) {
            std::vector<Line>& above = sections_[i - 1].lines;
            if (!above.empty() && !above.back().isEntry && TrimIniBlanks(above.back().raw).empty()) above.pop_back();
        }
    }
    for (const std::u16string& key : folded) index_.erase(key);
    return folded.size();
}

std::optional<IniDocument::SectionCopy> IniDocument::CopySection(std::u16string_view section) const {
    const Section* found = FindSection(TrimIniBlanks(section));
    if (!found) return std::nullopt;
    SectionCopy copy;
    // The section as Write puts it out, so that it can go back unchanged.
    IniDocument single;
    // Only views and pointers are copied, still referring to this document's texts, so the
    // temporary document must not outlive it. With blankLineBefore off, the text starts at the
    // header.
    single.sections_.push_back(*found);
    single.sections_.back().blankLineBefore = false;
    single.RebuildIndex();
    single.Write([&](std::u16string_view chunk) { copy.text += chunk; });
    const std::size_t position = static_cast<std::size_t>(found - sections_.data());
    for (std::size_t i = position + 1; i < sections_.size(); ++i) {
        if (sections_[i].named && !sections_[i].erased) {
            copy.nextSection = std::u16string(sections_[i].name);
            break;
        }
    }
    // Counts down without an unsigned value passing below zero: from position 3 it visits 2, 1 and
    // 0. Erased and unnamed neighbours are skipped because InsertSection looks the neighbour up by
    // name.
    for (std::size_t i = position; i-- > 0;) {
        if (sections_[i].named && !sections_[i].erased) {
            copy.previousSection = std::u16string(sections_[i].name);
            break;
        }
    }
    return copy;
}

void IniDocument::InsertSection(const SectionCopy& copy) {
    IniDocument parsed = Parse(copy.text);
    std::vector<Section> named;
    for (Section& section : parsed.sections_) {
        if (section.named) named.push_back(section);
    }
    // The text must hold exactly one named section and nothing before its header. This and the
    // name check below throw before the document is changed.
    if (named.size() != 1 || !parsed.sections_.front().lines.empty()) {
        throw AppError(u"The session's saved lines cannot be put back.");
    }
    if (FindSection(named.front().name)) {
        throw AppError(u"A session named \"" + std::u16string(named.front().name) + u"\" exists again.");
    }
    // The section refers into the parsed text: this document keeps it.
    insertedSources_.push_back(std::move(parsed.source_));
    // Neighbours are looked up again by name, since positions may have changed after the copy was
    // made. The one above is preferred: with it at 4 the section goes to 5. Failing that it goes
    // before the one below, and with neither to the end.
    std::size_t at = sections_.size();
    const Section* previous = copy.previousSection ? FindSection(TrimIniBlanks(*copy.previousSection)) : nullptr;
    const Section* next = copy.nextSection ? FindSection(TrimIniBlanks(*copy.nextSection)) : nullptr;
    if (previous) {
        at = static_cast<std::size_t>(previous - sections_.data()) + 1;
    } else if (next) {
        at = static_cast<std::size_t>(next - sections_.data());
    }
    sections_.insert(sections_.begin() + static_cast<std::ptrdiff_t>(at), named.front());
    // Inserting shifts every later section by one, so the stored positions are all worked out
    // afresh.
    RebuildIndex();
}

void IniDocument::RebuildIndex() {
    index_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        // Going in file order with try_emplace lets the first section of a name win, just as in
        // ParseLines.
        if (sections_[i].named && !sections_[i].erased) index_.try_emplace(FoldedKey(sections_[i].name), i);
    }
}

// One pass over the sections, each chunk handed to sink (a plain callable,
// so that writing into a buffer costs no call through std::function).
template <typename Put>
void IniDocument::WriteTo(Put&& sink, const SectionRewrite& rewrite) const {
    static constexpr std::u16string_view kLineEnd = u"\r\n";
    std::vector<Assignment> assignments;
    std::vector<bool> used;

    auto writeEntry = [&](std::u16string_view name, std::u16string_view value) {
        sink(name);
        sink(u"=");
        // Most values go out as they are: no copy of a 2048-digit value.
        if (NeedsQuotes(value)) {
            sink(EncodeIniValue(value));
        } else {
            sink(value);
        }
        sink(kLineEnd);
    };

    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        if (section.erased) continue;
        if (section.blankLineBefore) sink(kLineEnd);
        // A header read from a file goes out exactly as it stood, spacing included; one is put
        // together only for a section that Set added.
        if (!section.header.empty()) {
            sink(section.header);
            sink(kLineEnd);
        } else if (section.named) {
            sink(u"[");
            sink(section.name);
            sink(u"]");
            sink(kLineEnd);
        }

        assignments.clear();
        // Only the first section of a name is the one readers see.
        const bool live = rewrite && section.named && index_.at(FoldedKey(section.name)) == s;
        if (live) rewrite(section.name, assignments);
        // These pairs come from the callback and have passed no check yet. A throw here comes
        // after earlier chunks went to sink, so what it received is then incomplete.
        for (const Assignment& a : assignments) {
            ValidateKeyName(a.first);
            ValidateValue(a.first, a.second);
        }
        used.assign(assignments.size(), false);

        const std::size_t insertAt = InsertionPoint(section);
        // Runs one step past the last line, because insertAt equals the number of lines when the
        // section ends with an entry. All entries lie before insertAt, so assignments that match a
        // line are already marked used by then and only new keys are added.
        for (std::size_t i = 0; i <= section.lines.size(); ++i) {
            if (i == insertAt) {
                for (std::size_t a = 0; a < assignments.size(); ++a) {
                    if (!used[a]) writeEntry(assignments[a].first, assignments[a].second);
                }
            }
            if (i == section.lines.size()) break;
            const Line& line = section.lines[i];
            if (line.isEntry) {
                auto match = std::find_if(assignments.begin(), assignments.end(), [&](const Assignment& a) {
                    return EqualsIgnoreCase(a.first, line.name);
                });
                // An assignment is spent on the first line with its key, the one Get reads; a
                // second line with that key goes out with its own text. The line's spelling of the
                // key is kept.
                if (match != assignments.end() && !used[match - assignments.begin()]) {
                    used[match - assignments.begin()] = true;
                    writeEntry(line.name, match->second);
                    continue;
                }
                // An assignment from rewrite goes before a value stored by Set, and that before
                // the line as read.
                if (line.replacement) {
                    writeEntry(line.name, *line.replacement);
                    continue;
                }
            }
            sink(line.raw);
            sink(kLineEnd);
        }
    }
}

void IniDocument::Write(const Sink& sink, const SectionRewrite& rewrite) const { WriteTo(sink, rewrite); }

void IniDocument::AppendTo(std::u16string& text, const SectionRewrite& rewrite) const {
    std::size_t expected = text.size() + (source_ ? source_->size() : 0);
    for (const std::u16string& owned : owned_) expected += owned.size();
    for (const auto& inserted : insertedSources_) expected += inserted->size();
    // Room to spare for values rewritten a little longer: a string that
    // outgrows its room doubles it, and a file of hundreds of megabytes
    // would then be held twice over.
    text.reserve(expected + expected / 16 + 4096);
    WriteTo([&](std::u16string_view chunk) { text += chunk; }, rewrite);
}

std::u16string IniDocument::ToText() const {
    std::u16string text;
    AppendTo(text);
    return text;
}

IniLineSelection::IniLineSelection(const std::vector<std::u16string_view>& entryNames) {
    for (std::u16string_view name : entryNames) {
        foldedNames_.push_back(FoldedKey(TrimIniBlanks(name)));
    }
}

bool IniLineSelection::Keeps(std::u16string_view line) const {
    const std::u16string_view content = TrimIniBlanks(line);
    if (content.empty()) return false;
    // Headers stay whatever names were asked for, so that the entries kept after them still fall
    // into the right section.
    if (content.front() == u'[' && content.find(u']') != std::u16string_view::npos) return true;  // a header
    // An entry's name ends at its "=" (the whole line without one).
    const std::size_t equals = content.find(u'=');
    // Without an "=" the position is npos, and substr then takes the whole line.
    const std::u16string_view name = TrimIniBlanks(content.substr(0, equals));
    // Folding keeps the length: compare only names of a length kept.
    return std::any_of(foldedNames_.begin(), foldedNames_.end(), [&](const std::u16string& folded) {
        return folded.size() == name.size() && EqualsIgnoreCase(folded, name);
    });
}

// Appends the chosen lines to kept and returns how many characters were dealt with; the rest must
// be passed in again at the front of the next piece. With "a" selected, "a=1", a line feed and
// "b=" give 4 unless last is set, since "b=" may go on.
std::size_t IniLineSelection::Take(std::u16string_view text, bool last, std::u16string& kept) const {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = LineEndFrom(text, start);
        if (end == text.size() && !last) return start;  // the line goes on in the next piece
        const std::u16string_view line = text.substr(start, end - start);
        if (Keeps(line)) {
            kept += line;
            kept += u'\n';
        }
        // Reached only with last set, when the final line has no line end of its own or nothing is
        // left.
        if (end == text.size()) return text.size();
        start = end + 1;  // a CR LF pair leaves an empty line between them, which is never kept
    }
}
