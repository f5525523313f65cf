/*
 * Pins down how INI text is parsed, looked up, edited and written back, often by comparing whole
 * texts, so that a change to a line that should have stayed shows up. Lookups ignore letter case,
 * and the first of several equal keys or sections answers. Edits are made on the parsed document
 * and reach text through ToText, Write or AppendTo; the last two can also apply changes to the
 * output alone. ParseBlocks builds a document from lines picked out by IniLineSelection, which has
 * to answer like the full one for the chosen keys.
 */
#include <gtest/gtest.h>

#include <optional>

#include "common/AppError.h"
#include "common/Utf.h"
#include "storage/IniDocument.h"

namespace {

std::string U8(std::u16string_view text) { return Utf16ToUtf8(text); }

// The copy owns its characters, so it does not depend on the document's storage. A missing value
// stays nullopt and is thereby told apart from an empty one.
std::optional<std::u16string> GetCopy(const IniDocument& doc, std::u16string_view section, std::u16string_view key) {
    const auto value = doc.Get(section, key);
    return value ? std::optional<std::u16string>(std::u16string(*value)) : std::nullopt;
}

}  // namespace

TEST(IniDocument, ReadsWithTheProfileFunctionsSyntax) {
    struct Case {
        const char16_t* text;
        const char16_t* section;
        const char16_t* key;
        std::optional<std::u16string> expected;
    };
    // A matching pair of quotes around the value is taken off and protects the blanks inside it; a
    // lone quote or a mixed pair stays as text. An expected nullopt means there is no value at
    // all, while u"" means the key is there with an empty one.
    const Case cases[] = {
        {u"[Office]\r\nhost=pc1\r\n", u"Office", u"host", u"pc1"},
        {u"[Office]\nhost=pc1\n", u"office", u"HOST", u"pc1"},                       // LF only; any case
        {u"  [ Office ]  \n   host   =   pc1   \n", u"Office", u"host", u"pc1"},     // blanks trimmed
        {u"[Office]\nhost=pc1", u" Office ", u" host ", u"pc1"},                      // asked names trimmed too
        {u"[a]\nk=\"quoted value\"\n", u"a", u"k", u"quoted value"},
        {u"[a]\nk='single'\n", u"a", u"k", u"single"},
        {u"[a]\nk=\"  blanks kept  \"\n", u"a", u"k", u"  blanks kept  "},
        {u"[a]\nk=\"mismatched'\n", u"a", u"k", u"\"mismatched'"},
        {u"[a]\nk=\"\n", u"a", u"k", u"\""},
        {u"[a]\nk=\"\"\n", u"a", u"k", u""},
        {u"[a]\nk=\n", u"a", u"k", u""},
        {u"[a]\nk\n", u"a", u"k", std::nullopt},                                       // no "=": no value
        {u"[a]\nk=x=y\n", u"a", u"k", u"x=y"},
        {u"[a]\nk=first\nK=second\n", u"a", u"k", u"first"},                           // first key wins
        {u"[a]\nk=first\n[A]\nk=second\n", u"a", u"k", u"first"},                      // first section wins
        {u"[a]\nk=1\n", u"b", u"k", std::nullopt},
        {u"[a]\nk=1\n", u"a", u"j", std::nullopt},
        {u"k=1\n[a]\n", u"", u"k", std::nullopt},                                      // lines before a header
        {u"[a]junk\nk=1\n", u"a", u"k", u"1"},                                          // text after "]" ignored
        {u"[a]b]\nk=1\n", u"a]b", u"k", u"1"},                                          // up to the last "]"
        {u"[a\nk=1\n", u"a", u"k", std::nullopt},                                       // no "]": not a header
        {u"[\u00C4rger]\nk=1\n", u"\u00E4RGER", u"K", u"1"},                            // beyond ASCII
        {u"[z]\re=x\r[Office]\rhost=pc1\r", u"Office", u"host", u"pc1"},                 // lone CR ends lines
        {u"[z]\re=x\r[Office]\rhost=pc1\r", u"z", u"e", u"x"},
        {u"[a]\rk=1\r\n[b]\nk=2\r\r\nj=3", u"b", u"j", u"3"},                                // mixed line ends
        {u"[a]\r\n\r\nk=1", u"a", u"k", u"1"},                                            // CR LF is one line end
    };
    for (const Case& c : cases) {
        const IniDocument doc = IniDocument::Parse(c.text);
        EXPECT_EQ(GetCopy(doc, c.section, c.key), c.expected) << U8(c.text);
    }
}

TEST(IniDocument, ACrOnlyFileReadsAsLinesAndIsWrittenBackWithCrLf) {
    IniDocument doc = IniDocument::Parse(u"[ZeltoViewer]\re=marker\r[Office]\rhost=pc1\ruser=me\r");
    EXPECT_EQ(doc.SectionNames(), (std::vector<std::u16string>{u"ZeltoViewer", u"Office"}));
    doc.Set(u"Office", u"host", u"pc2");
    // The new line ends reach the lines that Set did not touch as well, because the text is put
    // together from lines and not copied from the input.
    EXPECT_EQ(doc.ToText(), u"[ZeltoViewer]\r\ne=marker\r\n[Office]\r\nhost=pc2\r\nuser=me\r\n");
}

TEST(IniDocument, LongValuesAreNotCut) {
    const std::u16string value(5000, u'F');
    const IniDocument doc = IniDocument::Parse(u"[s]\r\nk=" + value + u"\r\n");
    EXPECT_EQ(GetCopy(doc, u"s", u"k"), value);
}

TEST(IniDocument, SectionNamesInFileOrderOnceWithTheirFirstSpelling) {
    // The k=v line stands before any header and the [] header has an empty name, so neither yields
    // a section. [office] and [theme] repeat earlier names and are not listed again.
    const IniDocument doc = IniDocument::Parse(
        u"k=v\n[ZeltoViewer]\ne=x\n[Theme]\n[Office]\n[]\nq=1\n[office]\n[theme]\n[Zulu]\n");
    const std::vector<std::u16string> expected = {u"ZeltoViewer", u"Theme", u"Office", u"Zulu"};
    EXPECT_EQ(doc.SectionNames(), expected);
    EXPECT_TRUE(doc.HasSection(u"OFFICE"));
    EXPECT_FALSE(doc.HasSection(u""));
}

TEST(IniDocument, SetRewritesInPlaceAndKeepsEveryOtherLineAsItWas) {
    const std::u16string original =
        u"; a comment\r\n"
        u"[First]\r\n"
        u"  host = old   \r\n"
        u"odd line without equals\r\n"
        u"\r\n"
        u"[Second]\r\n"
        u"Key=Value\r\n";
    IniDocument doc = IniDocument::Parse(original);
    // The line is found in any letter case but keeps the key as the file spells it, so HOST is
    // written as host. The blanks around the old key and value go, since the whole line is written
    // anew.
    doc.Set(u"first", u"HOST", u"new");
    EXPECT_EQ(doc.ToText(),
              u"; a comment\r\n"
              u"[First]\r\n"
              u"host=new\r\n"
              u"odd line without equals\r\n"
              u"\r\n"
              u"[Second]\r\n"
              u"Key=Value\r\n");

    doc.Set(u"First", u"port", u"5901");  // after the last entry, before the blank line
    doc.Set(u"Third", u"a", u"b");        // a new section goes to the end
    EXPECT_EQ(doc.ToText(),
              u"; a comment\r\n"
              u"[First]\r\n"
              u"host=new\r\n"
              u"odd line without equals\r\n"
              u"port=5901\r\n"
              u"\r\n"
              u"[Second]\r\n"
              u"Key=Value\r\n"
              u"\r\n"
              u"[Third]\r\n"
              u"a=b\r\n");
    EXPECT_EQ(doc.SectionNames().back(), u"Third");

    // The blank line put before [Third] above only separates sections, so the first section of an
    // empty document gets none.
    IniDocument empty;
    empty.Set(u"ZeltoViewer", u"e", u"m");
    EXPECT_EQ(empty.ToText(), u"[ZeltoViewer]\r\ne=m\r\n");
}

TEST(IniDocument, ValuesReadBackExactlyAfterWriting) {
    // These are values that plain writing could spoil: blanks at the ends would be trimmed and
    // outer quotes taken off on reading. The longest checks that length does not matter either.
    const std::u16string values[] = {
        u"", u"plain", u" leading", u"trailing ", u"\tboth\t", u"\"quoted\"", u"'single'", u"\"", u"\"\"",
        u"a\"b", u"=", u"[x]", u"; not a comment", u"\u00A0nbsp", u"\u4E2D\u6587", std::u16string(3000, u'x'),
    };
    for (const std::u16string& value : values) {
        IniDocument doc;
        doc.Set(u"s", u"k", value);
        EXPECT_EQ(GetCopy(doc, u"s", u"k"), value) << U8(value);
        // The value has to survive the text form too: an error in quoting might not show in the
        // document that was just set, only in one parsed from its output.
        const IniDocument reread = IniDocument::Parse(doc.ToText());
        EXPECT_EQ(GetCopy(reread, u"s", u"k"), value) << U8(value);
    }
}

TEST(IniDocument, RefusesWhatWouldBreakTheLineStructure) {
    IniDocument doc = IniDocument::Parse(u"[a]b]\r\nk=1\r\n");
    const std::u16string before = doc.ToText();
    // A line break would split the entry or the header in two when read back, and a blank name
    // would give a header that is not counted as a section. The name new]name is refused as a new
    // section, whereas a]b below is accepted because the file already has it.
    const std::pair<std::u16string, std::u16string> refused[] = {
        {u"s", u"line\nbreak"}, {u"s", u"carriage\rreturn"}, {u"new]name", u"v"}, {u"new\nname", u"v"},
        {u"  ", u"v"},
    };
    for (const auto& [section, value] : refused) {
        EXPECT_THROW(doc.Set(section, u"k", value), AppError) << U8(section) << " " << U8(value);
    }
    // The first "=" ends the key, so this line would read back as key k with the value j=v.
    EXPECT_THROW(doc.Set(u"s", u"k=j", u"v"), AppError);
    // The checks must come before the first change: a refused Set may not even leave an empty [s]
    // behind.
    EXPECT_EQ(doc.ToText(), before);
    EXPECT_FALSE(doc.HasSection(u"s"));

    // A section read from the file is written to under its own name.
    doc.Set(u"a]b", u"k", u"2");
    EXPECT_EQ(GetCopy(doc, u"a]b", u"k"), u"2");
}

TEST(IniDocument, EraseSectionRemovesEveryCopyAndNothingElse) {
    IniDocument doc = IniDocument::Parse(u"[keep]\r\na=1\r\n\r\n[gone]\r\nb=2\r\n[Gone]\r\nc=3\r\n[last]\r\nd=4\r\n");
    // Both spellings have to go in one call. If [Gone] stayed, it would become the first section
    // of that name and its c=3 would start to answer.
    EXPECT_TRUE(doc.EraseSection(u"GONE"));
    EXPECT_EQ(doc.ToText(), u"[keep]\r\na=1\r\n\r\n[last]\r\nd=4\r\n");
    EXPECT_FALSE(doc.EraseSection(u"gone"));
    // A section made again under an erased name starts empty, without the old entries.
    doc.Set(u"gone", u"x", u"y");
    EXPECT_EQ(GetCopy(doc, u"gone", u"x"), u"y");
    EXPECT_FALSE(GetCopy(doc, u"gone", u"b").has_value());
}

TEST(IniDocument, WriteAppliesSectionRewritesWithoutKeepingThem) {
    const IniDocument doc = IniDocument::Parse(u"[s1]\r\nk1=old\r\nother=x\r\n\r\n[s2]\r\nk1=keep\r\n[S1]\r\nk1=dup\r\n");
    std::u16string text;
    // The existing k1 is replaced where it stands, and k2 goes after the last entry, before the
    // blank line, in quotes because of its outer blanks. The callback compares the exact spelling,
    // so it would add nothing for [S1], whose line comes out unchanged.
    doc.Write([&](std::u16string_view chunk) { text += chunk; },
              [](std::u16string_view section, std::vector<IniDocument::Assignment>& out) {
                  if (section == u"s1") {
                      out.emplace_back(u"k1", u"new");
                      out.emplace_back(u"k2", u" added ");
                  }
              });
    EXPECT_EQ(text, u"[s1]\r\nk1=new\r\nother=x\r\nk2=\" added \"\r\n\r\n[s2]\r\nk1=keep\r\n[S1]\r\nk1=dup\r\n");
    EXPECT_EQ(GetCopy(doc, u"s1", u"k1"), u"old");

    // Values from the callback are held to the same rule as those given to Set, since a line break
    // here would damage the output just as much.
    EXPECT_THROW(doc.Write([](std::u16string_view) {},
                           [](std::u16string_view, std::vector<IniDocument::Assignment>& out) {
                               out.emplace_back(u"k", u"bad\r\nvalue");
                           }),
                 AppError);
}

TEST(IniDocument, AppendingTheTextWritesWhatTheSinkIsGiven) {
    const IniDocument doc = IniDocument::Parse(
        u"top\n[s1]\rk1=old\r\nq=\" quoted \"\r\n\r\n[s2]\nk1=keep\n[S1]\nk1=dup");
    const auto rewrite = [](std::u16string_view section, std::vector<IniDocument::Assignment>& out) {
        if (section == u"s1") out.emplace_back(u"k2", u" added ");
        if (section == u"s2") out.emplace_back(u"K1", u"'quoted'");
    };
    // An empty SectionRewrite means that nothing is rewritten, so both ways of writing are
    // compared with and without changes.
    for (const IniDocument::SectionRewrite& r : {IniDocument::SectionRewrite(), IniDocument::SectionRewrite(rewrite)}) {
        std::u16string written;
        doc.Write([&](std::u16string_view chunk) { written += chunk; }, r);
        // Starting with some text shows that AppendTo adds to the string and does not replace what
        // it holds.
        std::u16string appended = u"before";
        doc.AppendTo(appended, r);
        EXPECT_EQ(appended, u"before" + written);
    }
    // The loop only shows that the two ways agree, so the text itself is spelled out once. The
    // single quotes are part of the new value and would be lost on reading, hence the double
    // quotes around them; the key stays k1 although the callback says K1.
    std::u16string appended;
    doc.AppendTo(appended, rewrite);
    EXPECT_EQ(appended, u"top\r\n[s1]\r\nk1=old\r\nq=\" quoted \"\r\nk2=\" added \"\r\n\r\n[s2]\r\n"
                        u"k1=\"'quoted'\"\r\n[S1]\r\nk1=dup\r\n");
}

TEST(IniDocument, ASectionsEntriesReadAsGetReadsThem) {
    IniDocument doc = IniDocument::Parse(u"[A]\r\nhost=a\r\nbare\r\nq=\"x \"\r\nHost=second\r\n[a]\r\nuser=dup\r\n");
    // The first [A] has no user, and the one in the second [a] does not count. Set therefore adds
    // a line to the first section, and Entries is called afterwards so that it includes it.
    doc.Set(u"A", u"user", u"set");
    const IniDocument::SectionEntries entries = doc.Entries(u" a ");
    // A section that is not there gives an object without entries, so callers can ask it for keys
    // like any other.
    const IniDocument::SectionEntries none = doc.Entries(u"B");
    const auto copy = [](std::optional<std::u16string_view> value) {
        return value ? std::optional<std::u16string>(std::u16string(*value)) : std::nullopt;
    };
    struct Case {
        std::u16string_view key;
        std::optional<std::u16string> expected;
    };
    const Case cases[] = {
        {u"host", u"a"}, {u" HOST ", u"a"}, {u"bare", std::nullopt}, {u"q", u"x "}, {u"user", u"set"},
        {u"missing", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copy(entries.Get(c.key)), c.expected) << U8(c.key);
        EXPECT_EQ(copy(entries.Get(c.key)), GetCopy(doc, u"A", c.key)) << U8(c.key);
        EXPECT_FALSE(none.Get(c.key).has_value());
    }
}

TEST(IniDocument, ASectionCopiedOutAndErasedGoesBackLineForLine) {
    const std::u16string text =
        u"[ZeltoViewer]\r\ne=m\r\n\r\n[A]\r\nhost=a\r\n; a comment\r\n\r\n[B]\r\nhost=b\r\n\r\n[C]\r\nhost=c\r\n";
    // The names cover a section in the middle, one asked for in another letter case, and the last
    // one. For C the end of the file is the wrong place once [A2] has been added: it has to return
    // between [B] and [A2].
    for (const std::u16string name : {u"A", u"b", u"C"}) {
        IniDocument doc = IniDocument::Parse(text);
        const std::optional<IniDocument::SectionCopy> copy = doc.CopySection(name);
        ASSERT_TRUE(copy.has_value());
        ASSERT_TRUE(doc.EraseSection(name));
        doc.Set(u"A2", u"k", u"v");  // the file changes meanwhile: a new section at the end
        doc.InsertSection(*copy);
        // The same change made to a text that never lost the section gives the expected result,
        // blank lines included.
        IniDocument expected = IniDocument::Parse(text);
        expected.Set(u"A2", u"k", u"v");
        EXPECT_EQ(doc.ToText(), expected.ToText()) << U8(name);
        EXPECT_EQ(doc.SectionNames(), expected.SectionNames());
        EXPECT_EQ(GetCopy(doc, name, u"host"), GetCopy(expected, name, u"host"));
    }
    IniDocument doc = IniDocument::Parse(text);
    const auto copy = doc.CopySection(u"B");
    // The copy runs from the header up to the next header, so the blank line that closes the
    // section travels with it. The neighbours' names record where it stood.
    EXPECT_EQ(copy->text, u"[B]\r\nhost=b\r\n\r\n");
    EXPECT_EQ(copy->nextSection, u"C");
    EXPECT_EQ(copy->previousSection, u"A");
    EXPECT_THROW(doc.InsertSection(*copy), AppError);  // B is still there
    EXPECT_FALSE(doc.CopySection(u"Nowhere").has_value());
}

// The start reads a file a piece at a time and keeps the lines of some keys:
// whatever the pieces, the kept lines answer as the whole text does.
TEST(IniDocument, SelectedLinesAnswerAsTheWholeTextForTheKeysTheyKeep) {
    const std::u16string text =
        u"host=before any section\r\n"
        u"[First]\r\n"
        u"host=first.lan\r\n"
        u"password=secret\r\n"
        u"HOST=second spelling loses\r\n"
        u"  viewOnly = 1  \r\n"
        u"[ second ]\n"
        u"host\n"  // no "=": an entry without a value, and the first of its name
        u"host=after a bare name\n"
        u"repeater='quoted'\r"
        u"[first]\r\n"  // the same section again: the first one wins
        u"host=duplicate section\r\n"
        u"[Third\r\n"  // no "]": an entry, not a header
        u"user=x\r\n"
        u"[ZeltoViewer]\r\n"
        u"\u3000e = marker\u3000\r\n"
        u"; host=a comment is an entry named \"; host\"\r\n"
        u"[Last]\r\n"
        u"host=no line end at the end";
    // The spellings differ from the text on purpose, as keys are matched in any letter case. A
    // bare host line has to be kept as well: without it, "host=after a bare name" would answer in
    // [ second ], where the whole text has no value.
    const std::vector<std::u16string_view> kept = {u"host", u"Repeater", u"viewonly", u"e"};
    const IniLineSelection selection(kept);
    const IniDocument whole = IniDocument::Parse(text);

    // Trying each size puts the cuts in every possible place, also inside a name and between CR
    // and LF, where one line end could be mistaken for two.
    for (std::size_t pieceSize = 1; pieceSize <= text.size(); ++pieceSize) {
        std::vector<std::u16string> blocks;
        std::u16string piece;
        for (std::size_t at = 0; at < text.size(); at += pieceSize) {
            piece += text.substr(at, pieceSize);
            std::u16string block;
            // Take returns how many characters it has dealt with, and an unfinished line stays in
            // piece to be completed by the next one. The flag marks the last piece, without which
            // the final line, having no line end, could not be told from an unfinished one.
            piece.erase(0, selection.Take(piece, at + pieceSize >= text.size(), block));
            if (!block.empty()) blocks.push_back(std::move(block));
        }
        EXPECT_TRUE(piece.empty()) << pieceSize;
        const IniDocument selected = IniDocument::ParseBlocks(std::move(blocks));
        ASSERT_EQ(selected.SectionNames(), whole.SectionNames()) << pieceSize;
        for (const std::u16string& section : whole.SectionNames()) {
            for (const std::u16string_view key : {u"host", u"repeater", u"viewOnly", u"e"}) {
                EXPECT_EQ(selected.Get(section, key), whole.Get(section, key))
                    << pieceSize << " " << U8(section) << " " << U8(key);
            }
            // What was not asked for is not kept.
            EXPECT_FALSE(selected.Get(section, u"password")) << pieceSize;
            EXPECT_FALSE(selected.Get(section, u"user")) << pieceSize;
        }
    }
    // The loop compares two documents with each other, so these fixed answers catch an error that
    // both would share.
    EXPECT_EQ(whole.Get(u"First", u"host"), u"first.lan");
    EXPECT_EQ(whole.Get(u"second", u"host"), std::nullopt);
    EXPECT_EQ(whole.Get(u"ZeltoViewer", u"e"), u"marker");
    EXPECT_EQ(whole.Get(u"First", u"password"), u"secret");
}

TEST(IniDocument, EraseSectionsTakesSectionsAddedAtTheEndOutAsTheyCame) {
    const std::u16string original = u"[a]\r\nk=1\r\n[theme]\r\ntheme=x\r\n";
    IniDocument doc = IniDocument::Parse(original);
    doc.Set(u"C", u"k", u"2");
    doc.Set(u"D", u"k", u"3");
    // Read back from the file, the blank lines before [C] and [D] end the sections above them.
    IniDocument reread = IniDocument::Parse(doc.ToText());
    // The blank line before [C] now belongs to [theme], which stays, yet it has to go as well for
    // the original text to come back. Only sections that were found are counted, so the three
    // names give 2.
    EXPECT_EQ(reread.EraseSections({u"c", u"D", u"missing"}), 2u);
    EXPECT_EQ(U8(reread.ToText()), U8(original));
    EXPECT_EQ(reread.SectionNames(), (std::vector<std::u16string>{u"a", u"theme"}));
    EXPECT_EQ(reread.EraseSections({u"missing"}), 0u);
}
