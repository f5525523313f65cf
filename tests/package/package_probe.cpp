// What Windows reads from one of the packaged programs: its version
// resource and its application icon, checked against the release.
//
//     package_probe.exe <program.exe> <major.minor.patch>
//
// Prints each finding; the exit code is the number of mismatches (0: all
// as expected).

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace {

// Two groups of findings go through Expect, which prints each one and counts the failed ones in
// this shared counter; wmain returns it as the exit code. CheckVersion queries the version
// resource block, then CheckIcon maps the same program as data, reads its icon directory and
// measures the pictures Windows loads from it. When a piece that later checks depend on is
// missing, that counts as one mismatch and those checks are skipped, so the count can be lower
// than the number of things left unverified.
int failures = 0;

void Expect(bool holds, const std::wstring& what) {
    std::fwprintf(stdout, L"%ls %ls\n", holds ? L"ok  " : L"FAIL", what.c_str());
    if (!holds) ++failures;
}

// Either separator ends the directory part, so "out/bin\a.exe" gives "a.exe"; a path without one
// is returned whole.
std::wstring FileName(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void CheckVersion(const std::wstring& path, const std::wstring& version) {
    unsigned parts[3] = {};
    const wchar_t* at = version.c_str();
    for (int i = 0; i < 3; ++i) {
        wchar_t* end = nullptr;
        parts[i] = static_cast<unsigned>(std::wcstoul(at, &end, 10));
        const wchar_t expected = i < 2 ? L'.' : L'\0';
        // A part needs at least one digit and the right character after it: "1.2" fails at the
        // second part, where the terminator stands in place of a dot.
        if (end == at || *end != expected) {
            Expect(false, L"the version given reads as major.minor.patch: " + version);
            return;
        }
        // After the third part this points past the terminator, but the loop ends before it is
        // read.
        at = end + 1;
    }
    const unsigned major = parts[0], minor = parts[1], patch = parts[2];
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<std::uint8_t> block(size);
    // A size of 0 means there is no version resource to read, and the short circuit then keeps the
    // empty block from being used.
    const bool read = size > 0 && ::GetFileVersionInfoW(path.c_str(), 0, size, block.data());
    Expect(read, L"the file has a version resource");
    if (!read) return;

    // VerQueryValueW hands out pointers into block, so block must outlive this one and those
    // queried below.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    const bool hasFixed = ::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
                          length >= sizeof(VS_FIXEDFILEINFO) && fixed->dwSignature == 0xFEEF04BD;
    Expect(hasFixed, L"its fixed part is there");
    if (hasFixed) {
        // Each DWORD packs two 16-bit parts: 1.2.3 gives 0x00010002 here and 0x00030000 below,
        // whose low half is the fourth part, 0.
        const DWORD high = (major << 16) | minor;
        const DWORD low = patch << 16;
        Expect(fixed->dwFileVersionMS == high && fixed->dwFileVersionLS == low, L"FILEVERSION is " + version + L".0");
        Expect(fixed->dwProductVersionMS == high && fixed->dwProductVersionLS == low,
               L"PRODUCTVERSION is " + version + L".0");
    }

    struct Translation {
        WORD language;
        WORD codePage;
    };
    // The value is an array of language and code page pairs; the first pair selects the string
    // table used below.
    Translation* translation = nullptr;
    if (!::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                          &length) ||
        length < sizeof(Translation)) {
        Expect(false, L"it names the language of its texts");
        return;
    }
    // The finished prefix has 25 characters, such as \StringFileInfo\040904b0\, and fits with its
    // terminator.
    wchar_t table[32];
    std::swprintf(table, 32, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->codePage);
    // Returns a copy of the text, or a marker that matches none of the expected texts and shows up
    // in the printed finding.
    auto text = [&](const wchar_t* name) -> std::wstring {
        wchar_t* value = nullptr;
        UINT chars = 0;
        const std::wstring key = table + std::wstring(name);
        if (!::VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) || !value) {
            return L"<none>";
        }
        return value;
    };
    const struct {
        const wchar_t* name;
        std::wstring expected;
    } texts[] = {
        {L"ProductVersion", version},
        {L"FileVersion", version},
        {L"ProductName", L"ZeltoVNC Manager"},
        {L"CompanyName", L"ZeltoVNC"},
        {L"OriginalFilename", FileName(path)},
    };
    for (const auto& t : texts) {
        const std::wstring found = text(t.name);
        // The comparison ignores case, so the case in which the path was typed does not matter for
        // OriginalFilename.
        Expect(::lstrcmpiW(found.c_str(), t.expected.c_str()) == 0,
               std::wstring(t.name) + L" is \"" + t.expected + L"\" (found \"" + found + L"\")");
    }
    const std::wstring copyright = text(L"LegalCopyright");
    Expect(copyright.find(L"MIT License") != std::wstring::npos, L"LegalCopyright names the MIT License: " + copyright);
    Expect(text(L"FileDescription") != L"<none>", L"FileDescription: " + text(L"FileDescription"));
}

// The opaque share of an icon's pixels, and whether its centre is opaque.
struct Coverage {
    // Stays 0 when the icon cannot be examined, which fails the width comparison in CheckIcon.
    int width = 0;
    double opaque = 0;
    bool centreOpaque = false;
};

// GetIconInfo creates two bitmaps that must be deleted here; the icon itself stays the caller's to
// destroy.
Coverage CoverageOf(HICON icon) {
    Coverage c;
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return c;
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    c.width = bitmap.bmWidth;
    const int height = bitmap.bmHeight;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = c.width;
    // A negative height asks for rows from the top down; at 32 bits a pixel they need no padding,
    // so the vector can be indexed as row * width + column.
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(height));
    HDC screen = ::GetDC(nullptr);
    const int rows = ::GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(), &format,
                                 DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    // Tested after the handles are released, so a failed read leaks nothing; the result then keeps
    // its width but counts as fully transparent.
    if (rows != height || pixels.empty()) return c;
    int opaque = 0;
    // Alpha is the top byte, and partly transparent edge pixels do not count as opaque.
    for (std::uint32_t p : pixels) opaque += (p >> 24) == 255 ? 1 : 0;
    c.opaque = static_cast<double>(opaque) / static_cast<double>(pixels.size());
    // For 32x32 this is index 16 * 32 + 16 = 528.
    c.centreOpaque = (pixels[static_cast<std::size_t>(height / 2) * c.width + c.width / 2] >> 24) == 255;
    return c;
}

void CheckIcon(const std::wstring& path) {
    // Mapped as data, the program runs no code; group points into this mapping, so the module is
    // freed last.
    HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    Expect(module != nullptr, L"the file loads as a resource module");
    if (!module) return;

    // The icon group's directory: 6 bytes of header, 14 bytes an entry.
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const auto* group = loaded ? static_cast<const std::uint8_t*>(::LockResource(loaded)) : nullptr;
    const DWORD bytes = found ? ::SizeofResource(module, found) : 0;
    Expect(group && bytes >= 6, L"it has icon group 1");
    if (group && bytes >= 6) {
        const unsigned count = group[4] | (group[5] << 8);
        std::set<int> sizes;
        bool allTrueColour = true;
        // Stops at the last entry that lies wholly within the resource; six entries need 6 + 6 *
        // 14 = 90 bytes.
        for (unsigned i = 0; i < count && 6 + (i + 1) * 14 <= bytes; ++i) {
            const std::uint8_t* entry = group + 6 + i * 14;
            // A byte cannot hold 256, so the format stores that width as 0.
            sizes.insert(entry[0] == 0 ? 256 : entry[0]);
            allTrueColour = allTrueColour && (entry[6] | (entry[7] << 8)) == 32;
        }
        // The set merges duplicate sizes, but a missing or additional size fails.
        Expect(sizes == std::set<int>{16, 24, 32, 48, 64, 256}, L"it holds the icon at 16, 24, 32, 48, 64 and 256 pixels");
        Expect(allTrueColour, L"every picture has 32 bits a pixel (alpha)");
    }

    for (int size : {16, 32, 256}) {
        // Loaded without LR_SHARED, so each icon has to be destroyed after measuring.
        HICON icon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        const Coverage c = icon ? CoverageOf(icon) : Coverage{};
        if (icon) ::DestroyIcon(icon);
        // A picture, not a blank or a filled square: opaque in the middle,
        // transparent round the monitor.
        Expect(c.width == size && c.centreOpaque && c.opaque > 0.3 && c.opaque < 0.95,
               L"Windows loads the " + std::to_wstring(size) + L"-pixel icon: " + std::to_wstring(c.width) +
                   L" pixels wide, " + std::to_wstring(static_cast<int>(c.opaque * 100)) + L" % opaque");
    }
    ::FreeLibrary(module);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fwprintf(stderr, L"usage: package_probe <program.exe> <major.minor.patch>\n");
        // Distinct from any mismatch count, since a run makes at most 18 checks.
        return 100;
    }
    std::fwprintf(stdout, L"%ls\n", argv[1]);
    CheckVersion(argv[1], argv[2]);
    CheckIcon(argv[1]);
    return failures;
}
