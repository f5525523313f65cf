/*
 * Turns the bytes of an import file into UTF-16 and gives the parsers small tools to cut, trim and
 * fold it. Decoding goes from the surest evidence to the weakest: a byte-order mark, then
 * well-formed UTF-8, then code page 1252. The last two functions are a pair for table cells, one
 * adding the apostrophe and the other taking it off.
 */
#include "import/ImportText.h"

#include "common/Utf.h"
#include "storage/TextFileCodec.h"

namespace {

// Code page 1252 at 0x80 to 0x9F; the five unassigned bytes stay as the
// control characters Latin-1 has there.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::u16string DecodeCp1252(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        // Outside 0x80 to 0x9F a byte equals its code point; inside, the table gives it: 0x80 is
        // entry 0, the euro sign 0x20AC.
        text += (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return text;
}

}  // namespace

std::u16string DecodeImportBytes(const std::uint8_t* data, std::size_t size) {
    const DetectedEncoding detected = DetectTextEncoding(data, size);
    // The mark is stepped over, so it does not end up as a character of the first line.
    const std::uint8_t* body = data + detected.markSize;
    const std::size_t length = size - detected.markSize;
    switch (detected.encoding) {
        case TextEncoding::Utf16LE: return DecodeUtf16Bytes(body, length, false);
        case TextEncoding::Utf16BE: return DecodeUtf16Bytes(body, length, true);
        case TextEncoding::Utf8:
            return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(body), length));
        case TextEncoding::Ansi: break;
    }
    // UTF-8 has to be tried first, because code page 1252 accepts any bytes. C3 A9 reads as one
    // "é" here, while a lone E9 is not well-formed and becomes "é" through the table.
    if (IsWellFormedUtf8(body, length)) {
        return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(body), length));
    }
    return DecodeCp1252(body, length);
}

std::u16string DecodeImportBytes(std::string_view bytes) {
    return DecodeImportBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The lines are views into the text, which must outlive them.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one end; taken as two it would add an empty line and shift the line
        // numbers parsers report.
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
        // After a final line end this equals the text's size, so no empty last line follows.
        start = end + 1;
    }
    return lines;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::u16string AsciiLower(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& c : lower) {
        // Other letters stay as they are, and the length does not change.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return lower;
}

namespace {

constexpr char16_t kTextMark = u'\'';

bool StartsLikeAFormula(std::u16string_view text) {
    return !text.empty() && std::u16string_view(u"=+-@\t\r'").find(text.front()) != std::u16string_view::npos;
}

}  // namespace

std::u16string SpreadsheetTextCell(std::u16string_view text) {
    if (!StartsLikeAFormula(text)) return std::u16string(text);
    return kTextMark + std::u16string(text);
}

std::u16string_view CellFromSpreadsheetText(std::u16string_view cell) {
    // The apostrophe goes only if the rest would have been given one: "'-5" reads as "-5" and
    // "''x" as "'x", but "'x" stays whole.
    if (cell.size() >= 2 && cell.front() == kTextMark && StartsLikeAFormula(cell.substr(1))) return cell.substr(1);
    return cell;
}
