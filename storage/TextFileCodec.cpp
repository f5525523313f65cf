#include "storage/TextFileCodec.h"

DetectedEncoding DetectTextEncoding(const std::uint8_t* data, std::size_t size) {
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) return {TextEncoding::Utf8, 3};
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) return {TextEncoding::Utf16LE, 2};
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) return {TextEncoding::Utf16BE, 2};
    return {TextEncoding::Ansi, 0};
}

std::u16string DecodeUtf16Bytes(const std::uint8_t* data, std::size_t size, bool bigEndian) {
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t first = data[2 * i];
        const std::uint8_t second = data[2 * i + 1];
        text[i] = bigEndian ? static_cast<char16_t>((first << 8) | second)
                            : static_cast<char16_t>((second << 8) | first);
    }
    return text;
}
