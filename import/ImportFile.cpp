#include "import/ImportParsers.h"
#include "import/ImportText.h"

namespace {

bool EndsWith(std::u16string_view fileName, std::u16string_view extension) {
    return fileName.size() >= extension.size() && AsciiLower(fileName.substr(fileName.size() - extension.size())) == extension;
}

}  // namespace

ImportFormat DetectImportFormat(std::u16string_view fileName, std::u16string_view text) {
    if (EndsWith(fileName, u".vnc")) return ImportFormat::VncFile;
    if (EndsWith(fileName, u".remmina")) return ImportFormat::Remmina;
    if (EndsWith(fileName, u".csv")) return ImportFormat::Csv;
    // Another name: the first lines that say anything decide.
    int looked = 0;
    for (std::u16string_view raw : SplitLines(text)) {
        const std::u16string lower = AsciiLower(TrimBlanks(raw));
        if (lower.empty() || lower.front() == u'#' || lower.front() == u';') continue;
        if (lower.starts_with(u"[remmina]")) return ImportFormat::Remmina;
        if (lower.starts_with(u"[connection]")) return ImportFormat::VncFile;
        if (lower.find(u';') != std::u16string::npos &&
            (lower.find(u"hostname") != std::u16string::npos || lower.find(u"protocol") != std::u16string::npos)) {
            return ImportFormat::Csv;
        }
        if (lower.starts_with(u"host=") || lower.starts_with(u"servername=")) return ImportFormat::VncFile;
        if (++looked == 5) break;
    }
    return ImportFormat::PlainList;
}

ImportResult ParseImportFile(std::u16string_view fileName, std::string_view bytes) {
    const std::u16string text = DecodeImportBytes(bytes);
    switch (DetectImportFormat(fileName, text)) {
        case ImportFormat::VncFile: return ParseVncFile(text);
        case ImportFormat::Remmina: return ParseRemminaFile(text);
        case ImportFormat::Csv: return ParseSessionCsv(text);
        case ImportFormat::PlainList: break;
    }
    return ParsePlainList(text);
}
