// Parses arbitrary UTF-16LE text as an ini file and checks that writing is
// stable and that a value set through the document reads back exactly.

#include <cstdint>
#include <cstdlib>

#include "common/AppError.h"
#include "storage/IniDocument.h"
#include "storage/TextFileCodec.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = DecodeUtf16Bytes(data, size, false);
    IniDocument doc = IniDocument::Parse(text);
    const std::u16string written = doc.ToText();
    const IniDocument reread = IniDocument::Parse(written);
    Require(reread.ToText() == written);
    Require(reread.SectionNames() == doc.SectionNames());

    const std::vector<std::u16string> names = doc.SectionNames();
    const std::u16string section = names.empty() ? std::u16string(u"s") : names.front();
    std::u16string value = text.substr(0, text.size() / 2);
    for (char16_t& c : value) {
        if (c == u'\r' || c == u'\n') c = u' ';
    }
    try {
        doc.Set(section, u"fuzz", value);
    } catch (const AppError&) {
        return 0;
    }
    Require(doc.Get(section, u"fuzz") == std::u16string_view(value));
    const IniDocument again = IniDocument::Parse(doc.ToText());
    Require(again.Get(section, u"fuzz") == std::u16string_view(value));
    return 0;
}
