#include "storage/ConfigFile.h"

// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <cwctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "common/AppError.h"
#include "common/AtomicFile.h"
#include "common/ParallelFor.h"
#include "common/UniqueHandle.h"
#include "common/Utf.h"
#include "common/WinString.h"
#include "storage/AnsiCodePage.h"
#include "storage/BackgroundFileWriter.h"
#include "storage/CaseFold.h"
#include "storage/TextFileCodec.h"

namespace {

constexpr ULONGLONG kLockRetryMilliseconds = 2000;
constexpr DWORD kRetryPauseMilliseconds = 20;
constexpr DWORD kMaxIoChunk = 64u << 20;
constexpr std::size_t kReadChunk = 1u << 20;  // bytes (or characters of a UTF-16 file) read at a time
constexpr std::size_t kLongestCarriedLine = 8 * kReadChunk;
constexpr std::uint64_t kSplitAbove = 4 * kReadChunk;  // characters; smaller files are read by one thread
constexpr std::size_t kUtf16MarkBytes = 2;
constexpr std::size_t kEndPiece = 64u << 10;  // characters ReadConfigEnds reads at each end
constexpr std::size_t kWriteChunk = 4u << 20;  // characters a write gathers
// Longer than the largest re-key of a file takes.
constexpr DWORD kLockWaitMilliseconds = 30000;

// Raised inside the reader when the open file cannot be read to its end.
struct ReadFailure {
    DWORD error = ERROR_READ_FAULT;
};

// Reads at a byte offset, not at the file's position, so that two threads
// can read one handle. Throws ReadFailure when the file ends first or the
// system refuses.
void ReadAt(HANDLE file, std::uint64_t offset, void* buffer, std::uint64_t size) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (size > 0) {
        const DWORD want = size > kMaxIoChunk ? kMaxIoChunk : static_cast<DWORD>(size);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!::ReadFile(file, bytes, want, &got, &at) || got == 0) throw ReadFailure{::GetLastError()};
        bytes += got;
        offset += got;
        size -= got;
    }
}

// A file with characters beyond ASCII, read again from after its mark.
std::u16string DecodeNonAsciiText(HANDLE file, const DetectedEncoding& detected, std::uint64_t rest) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rest));
    ReadAt(file, detected.markSize, bytes.data(), rest);
    TextEncoding encoding = detected.encoding;
    if (encoding == TextEncoding::Ansi) encoding = EncodingWithoutMark(bytes.data(), bytes.size());
    switch (encoding) {
        case TextEncoding::Utf8:
            return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        case TextEncoding::Utf16BE:
            return DecodeUtf16Bytes(bytes.data(), bytes.size(), true);
        default:
            return FromAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
}

std::u16string DecodeFileText(HANDLE file, std::uint64_t size) {
    std::uint8_t head[3] = {};
    const std::uint64_t headSize = size < 3 ? size : 3;
    ReadAt(file, 0, head, headSize);
    const DetectedEncoding detected = DetectTextEncoding(head, static_cast<std::size_t>(headSize));
    const std::uint64_t rest = size - detected.markSize;

    if (detected.encoding == TextEncoding::Utf16LE) {
        // Read straight into the text, the file held in memory once; a large
        // one in two halves at once, which takes the copying from the
        // system's cache on two cores.
        std::u16string text(static_cast<std::size_t>(rest / 2), u'\0');
        const std::size_t half = text.size() >= kSplitAbove ? text.size() / 2 : text.size();
        const std::size_t firsts[2] = {0, half};
        const std::size_t counts[2] = {half, text.size() - half};
        ParallelFor(
            counts[1] > 0 ? 2 : 1,
            [&](std::size_t i) {
                ReadAt(file, detected.markSize + firsts[i] * sizeof(char16_t), text.data() + firsts[i],
                       counts[i] * sizeof(char16_t));
            },
            1);
        return text;
    }
    // Most files are ASCII: read them a chunk at a time straight into the
    // text, one character a byte, with no copy of the whole file's bytes.
    std::u16string text(static_cast<std::size_t>(rest), u'\0');
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(rest, kReadChunk)));
    for (std::uint64_t done = 0; done < rest;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(rest - done, chunk.size()));
        ReadAt(file, detected.markSize + done, chunk.data(), want);
        if (WidenAsciiPrefix(chunk.data(), want, text.data() + done) != want) {
            text.clear();
            text.shrink_to_fit();
            return DecodeNonAsciiText(file, detected, rest);
        }
        done += want;
    }
    return text;
}


// The lines the selection keeps among `count` characters of a UTF-16 file
// from character `first` (after the mark), read a piece at a time; the
// range starts at the start of a line, and its end is the file's end or
// right after a line end. Nothing when a line runs over many pieces.
std::optional<std::vector<std::u16string>> SelectRangeLines(HANDLE file, std::uint64_t first, std::uint64_t count,
                                                            const IniLineSelection& selection) {
    // Filled by the reads, never zeroed: the buffer is the piece and the
    // unfinished line carried over from the one before.
    const std::size_t capacity = kLongestCarriedLine + kReadChunk;
    const std::unique_ptr<char16_t[]> buffer(new char16_t[capacity]);
    std::size_t carried = 0;
    std::vector<std::u16string> blocks;
    // Kept lines gather in blocks of a size the heap takes from the system
    // and gives back when the document goes.
    std::u16string kept;
    kept.reserve(2 * kReadChunk);
    std::uint64_t offset = kUtf16MarkBytes + first * sizeof(char16_t);
    for (std::uint64_t rest = count; rest > 0;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(rest, kReadChunk));
        ReadAt(file, offset, buffer.get() + carried, want * sizeof(char16_t));
        offset += want * sizeof(char16_t);
        rest -= want;
        const std::u16string_view piece(buffer.get(), carried + want);
        const std::size_t taken = selection.Take(piece, rest == 0, kept);
        carried = piece.size() - taken;
        // A line of many pieces (no file of this program has one) would be
        // scanned again with each: such a file is read whole instead.
        if (carried + kReadChunk > capacity) return std::nullopt;
        std::memmove(buffer.get(), buffer.get() + taken, carried * sizeof(char16_t));
        if (kept.size() >= kReadChunk) {
            blocks.push_back(std::move(kept));
            kept = std::u16string();
            kept.reserve(2 * kReadChunk);
        }
    }
    if (!kept.empty()) blocks.push_back(std::move(kept));
    return blocks;
}

// Where the second of two halves of the file's characters begins: right
// after the first line end at or past the middle. What a line is depends on
// that line alone, so the halves' kept lines, one after the other, are the
// whole file's. Nothing when no line ends near the middle.
std::optional<std::uint64_t> SecondHalfStart(HANDLE file, std::uint64_t characters) {
    const std::uint64_t middle = characters / 2;
    const std::size_t look = static_cast<std::size_t>(std::min<std::uint64_t>(characters - middle, kReadChunk));
    std::u16string window(look, u'\0');
    ReadAt(file, kUtf16MarkBytes + middle * sizeof(char16_t), window.data(), look * sizeof(char16_t));
    const std::size_t end = window.find_first_of(u"\r\n");
    if (end == std::u16string::npos) return std::nullopt;
    return middle + end + 1;
}

// Whether the file starts with the mark of UTF-16, the encoding this
// program writes.
bool StartsAsUtf16(HANDLE file, std::uint64_t size) {
    std::uint8_t head[kUtf16MarkBytes] = {};
    if (size < kUtf16MarkBytes) return false;
    ReadAt(file, 0, head, kUtf16MarkBytes);
    return DetectTextEncoding(head, kUtf16MarkBytes).encoding == TextEncoding::Utf16LE;
}

// The lines of a UTF-16 file the selection keeps, read in two halves at
// once; nothing when the file is in another encoding (it is then read
// whole).
std::optional<std::vector<std::u16string>> SelectFileLines(HANDLE file, std::uint64_t size,
                                                           const IniLineSelection& selection) {
    if (!StartsAsUtf16(file, size)) return std::nullopt;
    // An odd last byte is dropped as a whole read drops it.
    const std::uint64_t characters = (size - kUtf16MarkBytes) / 2;
    std::uint64_t split = characters;
    if (characters >= kSplitAbove) split = SecondHalfStart(file, characters).value_or(characters);
    const std::uint64_t firsts[2] = {0, split};
    const std::uint64_t counts[2] = {split, characters - split};
    std::optional<std::vector<std::u16string>> halves[2];
    ParallelFor(2, [&](std::size_t i) { halves[i] = SelectRangeLines(file, firsts[i], counts[i], selection); }, 1);
    if (!halves[0] || !halves[1]) return std::nullopt;
    for (std::u16string& block : *halves[1]) halves[0]->push_back(std::move(block));
    return std::move(halves[0]);
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

FileStamp StampOfOpenFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return FileStamp{true};
    FileStamp stamp;
    stamp.exists = true;
    stamp.volume = info.dwVolumeSerialNumber;
    stamp.index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.lastWrite = (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                      info.ftLastWriteTime.dwLowDateTime;
    stamp.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return stamp;
}

bool IsHexDigits(std::wstring_view text) {
    return !text.empty() && text.size() <= 16 &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswxdigit(c) != 0; });
}

std::wstring FileNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::u16string UnableToWriteMessage(const std::wstring& path) {
    return u"Unable to write to " + ToU16(path);
}

std::u16string UnableToWriteMessage(const std::wstring& path, unsigned long error) {
    return UnableToWriteMessage(path) + u": " + WindowsErrorText(error) + u".";
}

ConfigRead ReadConfigFile(const std::wstring& path, const IniLineSelection* selection) {
    const ULONGLONG deadline = ::GetTickCount64() + kLockRetryMilliseconds;
    UniqueHandle file;
    for (;;) {
        file.Reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (file) break;
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return {IniDocument(), ReadOutcome::Missing, FileStamp{}, 0};
        }
        if (!IsFileLockError(error) || ::GetTickCount64() >= deadline) {
            return {IniDocument(), ReadOutcome::Unreadable, FileStamp{true}, error};
        }
        ::Sleep(kRetryPauseMilliseconds);
    }
    const FileStamp stamp = StampOfOpenFile(file.Get());
    const auto unreadable = [&](DWORD error) { return ConfigRead{IniDocument(), ReadOutcome::Unreadable, stamp, error}; };
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return unreadable(::GetLastError());
    try {
        const auto fileSize = static_cast<std::uint64_t>(size.QuadPart);
        if (selection) {
            if (auto kept = SelectFileLines(file.Get(), fileSize, *selection)) {
                return {IniDocument::ParseBlocks(*std::move(kept)), ReadOutcome::Read, stamp, 0, true};
            }
        }
        return {IniDocument::Parse(DecodeFileText(file.Get(), fileSize)), ReadOutcome::Read, stamp, 0};
    } catch (const ReadFailure& failure) {
        return unreadable(failure.error != ERROR_SUCCESS ? failure.error : ERROR_READ_FAULT);
    } catch (const std::bad_alloc&) {
        return unreadable(ERROR_NOT_ENOUGH_MEMORY);
    }
}

std::optional<ConfigEnds> ReadConfigEnds(const std::wstring& path) {
    const UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return std::nullopt;
    const auto bytes = static_cast<std::uint64_t>(size.QuadPart);
    if (bytes < kUtf16MarkBytes + 2 * kEndPiece * sizeof(char16_t)) return std::nullopt;
    const std::uint64_t characters = (bytes - kUtf16MarkBytes) / 2;
    try {
        if (!StartsAsUtf16(file.Get(), bytes)) return std::nullopt;
        std::u16string first(kEndPiece, u'\0');
        std::u16string last(kEndPiece, u'\0');
        ReadAt(file.Get(), kUtf16MarkBytes, first.data(), kEndPiece * sizeof(char16_t));
        ReadAt(file.Get(), kUtf16MarkBytes + (characters - kEndPiece) * sizeof(char16_t), last.data(),
               kEndPiece * sizeof(char16_t));
        // Whole lines only: the first piece up to its last line end, the last
        // from its first. Entries before the last piece's first header then
        // belong to no section.
        const std::size_t firstEnd = first.find_last_of(u"\r\n");
        first.resize(firstEnd == std::u16string::npos ? 0 : firstEnd + 1);
        const std::size_t lastStart = last.find_first_of(u"\r\n");
        last.erase(0, lastStart == std::u16string::npos ? last.size() : lastStart + 1);
        return ConfigEnds{IniDocument::Parse(std::move(first)), IniDocument::Parse(std::move(last))};
    } catch (const ReadFailure&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<FileStamp> CurrentFileStamp(const std::wstring& path) {
    // Attributes can be read while another program holds the file locked.
    UniqueHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileStamp{};
        return std::nullopt;
    }
    return StampOfOpenFile(file.Get());
}

std::wstring ConfigFileLockName(const std::wstring& path) {
    // Kernel object names may not hold backslashes: name the lock by a hash
    // of the path in one letter case. "Local" keeps it to the user's session.
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char16_t c : FoldedKey(ToU16(path))) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
    }
    wchar_t name[64];
    ::swprintf(name, 64, L"Local\\ZeltoVNCManager.config.%016llx", static_cast<unsigned long long>(hash));
    return name;
}

ConfigFileLock::ConfigFileLock(const std::wstring& path) {
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, ConfigFileLockName(path).c_str());
    if (!mutex) throw AppError(UnableToWriteMessage(path, ::GetLastError()));
    const DWORD waited = ::WaitForSingleObject(mutex, kLockWaitMilliseconds);
    // An abandoned lock is ours: its holder died, and since every save
    // replaces the file in one step the file is whole.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        const DWORD error = waited == WAIT_TIMEOUT ? ERROR_TIMEOUT : ::GetLastError();
        ::CloseHandle(mutex);
        throw AppError(UnableToWriteMessage(path, error));
    }
    mutex_ = mutex;
}

ConfigFileLock::~ConfigFileLock() {
    ::ReleaseMutex(static_cast<HANDLE>(mutex_));
    ::CloseHandle(static_cast<HANDLE>(mutex_));
}

bool IsSaveTempFileName(std::wstring_view name, std::wstring_view fileName) {
    // <fileName>.<pid>-<tick>-<n>.tmp, the numbers in hexadecimal.
    constexpr std::wstring_view kSuffix = L".tmp";
    if (name.size() <= fileName.size() + 1 + kSuffix.size()) return false;
    if (!EqualsIgnoreCase(ToU16(name.substr(0, fileName.size())), ToU16(fileName))) return false;
    if (name[fileName.size()] != L'.') return false;
    if (!EqualsIgnoreCase(ToU16(name.substr(name.size() - kSuffix.size())), u".tmp")) return false;
    std::wstring_view numbers = name.substr(fileName.size() + 1, name.size() - fileName.size() - 1 - kSuffix.size());
    for (int part = 0; part < 3; ++part) {
        const std::size_t dash = numbers.find(L'-');
        if ((part < 2) != (dash != std::wstring_view::npos)) return false;
        if (!IsHexDigits(numbers.substr(0, dash))) return false;
        numbers = dash == std::wstring_view::npos ? std::wstring_view() : numbers.substr(dash + 1);
    }
    return true;
}

void DeleteLeftoverTempFiles(const std::wstring& path) {
    const std::wstring folder = FolderOf(path);
    const std::wstring fileName = FileNameOf(path);
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((path + L".*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> leftovers;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsSaveTempFileName(found.cFileName, fileName)) {
            leftovers.push_back(folder.empty() ? std::wstring(found.cFileName) : folder + L"\\" + found.cFileName);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // Fails, as it should, for a file a running save holds open.
    for (const std::wstring& leftover : leftovers) ::DeleteFileW(leftover.c_str());
}

std::u16string WindowsErrorText(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
    if (text) ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                                message.back() == L'.')) {
        message.pop_back();
    }
    if (message.empty()) message = L"Windows error " + std::to_wstring(error);
    return ToU16(message);
}

void WriteConfigFileAtomically(const std::wstring& path, const IniDocument& document,
                               const IniDocument::SectionRewrite& rewrite) {
    const std::wstring temp = TempPathBeside(path);
    UniqueHandle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw AppError(UnableToWriteMessage(path, ::GetLastError()));

    bool written = false;
    DWORD error = ERROR_SUCCESS;  // why not, told with the refusal (a full disk, say)
    const auto failedWith = [&](bool done) {
        if (!done && error == ERROR_SUCCESS) error = ::GetLastError();
        return done;
    };
    try {
        char16_t mark;
        std::memcpy(&mark, kUtf16LEMark, sizeof mark);  // the mark's two bytes as the text's first unit
        {
            // Written a chunk at a time as it is made, on a thread of its
            // own: making the next chunk overlaps writing the last, and the
            // new file is never held in memory whole (a re-key can make it
            // many times larger than the document: a plain file encrypted).
            BackgroundFileWriter writer(file.Get());
            std::u16string text(1, mark);
            text.reserve(kWriteChunk + kWriteChunk / 4);
            document.Write(
                [&](std::u16string_view piece) {
                    text += piece;
                    if (text.size() < kWriteChunk) return;
                    writer.Put(std::move(text));
                    text = std::u16string();
                    text.reserve(kWriteChunk + kWriteChunk / 4);
                },
                rewrite);
            writer.Put(std::move(text));
            written = failedWith(writer.Finish());
        }
        written = written && failedWith(::FlushFileBuffers(file.Get()));
        file.Reset();
        written = written && failedWith(MoveIntoPlace(temp, path));
    } catch (const std::bad_alloc&) {
        file.Reset();
        ::DeleteFileW(temp.c_str());
        throw AppError(UnableToWriteMessage(path, ERROR_NOT_ENOUGH_MEMORY));  // no room for the new file's text
    } catch (...) {
        file.Reset();
        ::DeleteFileW(temp.c_str());
        throw;
    }
    if (!written) {
        ::DeleteFileW(temp.c_str());
        throw AppError(UnableToWriteMessage(path, error));
    }
}

void CheckWritableBeside(const std::wstring& path) {
    // Named like a save's temporary file, so that a probe a killed process
    // left behind goes with the next save.
    const std::wstring probe = TempPathBeside(path);
    UniqueHandle file(::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file) throw AppError(UnableToWriteMessage(path, ::GetLastError()));
}

void CreateFolderOf(const std::wstring& path) {
    const std::wstring folder = FolderOf(path);
    if (folder.empty() || ::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
}
