// Times the configuration store on files of N sessions, plain or encrypted.
//
//   store_bench <folder> <sessions> <plain|encrypted> generate|read|cards|cards-whole|stages|save|rekey
//
// "generate" writes the file once; each other phase runs in a process of its
// own so that the peak memory it prints is its own. "read" is the read of
// whole sessions (ReadSections, then LoadSession of every session); "cards"
// the dashboard's start-up read (LoadCard of every session, from the lines
// the cards need), "cards-whole" the same from the whole file. "stages" times
// the steps of reading and writing the file one by one: where the time of
// the phases above goes. bench/run_store_bench.sh runs them all.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "common/UniqueHandle.h"
#include "common/WinString.h"
#include "bench/BenchConfig.h"
#include "storage/ConfigFile.h"
#include "storage/ConfigLocation.h"
#include "storage/IniDocument.h"
#include "storage/Settingsmanager.h"

namespace {

// The sessions among a file's sections.
std::vector<std::u16string> SessionNames(const std::vector<std::u16string>& sections) {
    std::vector<std::u16string> names;
    for (const std::u16string& name : sections) {
        if (!IsReservedSectionName(name)) names.push_back(name);
    }
    return names;
}

constexpr std::u16string_view kNewPassword = u"another bench password";

double PeakWorkingSetMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// The process's CPU time so far: steadier than the wall clock on a machine
// shared with other work.
double ProcessCpuSeconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

double FileMegabytes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return static_cast<double>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) /
           (1024.0 * 1024.0);
}

double SecondsOf(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The file's UTF-16 text (as the program writes it: a mark, then UTF-16LE),
// read the way the store reads it.
std::u16string ReadFileText(const std::wstring& path) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    ::GetFileSizeEx(file.Get(), &size);
    char16_t mark = 0;
    DWORD got = 0;
    ::ReadFile(file.Get(), &mark, sizeof mark, &got, nullptr);
    std::u16string text(static_cast<std::size_t>(size.QuadPart / 2 - 1), u'\0');
    for (std::size_t done = 0; done < text.size();) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 32u << 20) * 2);
        if (!::ReadFile(file.Get(), text.data() + done, want, &got, nullptr) || got == 0) break;
        done += got / 2;
    }
    return text;
}

void PrintStages(int count, bool encrypted, std::u16string_view password) {
    const std::wstring path = ConfigFilePath();
    std::u16string text;
    const double read = SecondsOf([&] { text = ReadFileText(path); });
    IniDocument document;
    const double parse = SecondsOf([&] { document = IniDocument::Parse(std::move(text)); });
    SettingsManager store;
    std::vector<std::u16string> names;
    const double storeRead = SecondsOf([&] { names = store.ReadSections(); });
    const auto loadAll = [&](const std::function<bool(const std::u16string&)>& load) {
        return SecondsOf([&] {
            for (const std::u16string& name : names) {
                if (!IsReservedSectionName(name)) load(name);
            }
        });
    };
    const double cards = loadAll([&](const std::u16string& name) { return store.LoadCard(name, password); });
    SettingsManager startStore(SettingsManager::ReadScope::Cards);
    std::vector<std::u16string> startNames;
    const double startRead = SecondsOf([&] { startNames = startStore.ReadSections(); });
    const double startCards = SecondsOf([&] { startStore.LoadCards(SessionNames(startNames), password); });
    const double withoutPassword = loadAll([&](const std::u16string& name) {
        return store.LoadSession(name, password, SettingsManager::SessionPassword::Skip);
    });
    std::u16string made;
    const double make = SecondsOf([&] { document.AppendTo(made); });
    made = std::u16string();
    const std::wstring copy = path + L".stages.ini";
    const double write = SecondsOf([&] { WriteConfigFileAtomically(copy, document); });
    ::DeleteFileW(copy.c_str());
    const char* mode = encrypted ? "encrypted" : "plain";
    std::printf("  stages at %d sessions, %s:\n", count, mode);
    std::printf("    reading the file's text        %7.3f s\n", read);
    std::printf("    parsing it                     %7.3f s\n", parse);
    std::printf("    the store's read (both)        %7.3f s\n", storeRead);
    std::printf("    card values of every session   %7.3f s\n", cards);
    std::printf("    the start's read (cards' lines) %6.3f s\n", startRead);
    std::printf("    card values from it            %7.3f s\n", startCards);
    std::printf("    every value but the password   %7.3f s\n", withoutPassword);
    std::printf("    making the new file's text     %7.3f s\n", make);
    std::printf("    writing the file (atomically)  %7.3f s\n", write);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        std::fputs("usage: store_bench <folder> <sessions> <plain|encrypted> generate|read|cards|cards-whole|stages|save|rekey\n", stderr);
        return 2;
    }
    SetConfigFolderForTesting(argv[1]);
    const int count = std::stoi(argv[2]);
    const bool encrypted = std::wstring(argv[3]) == L"encrypted";
    const std::wstring phase = argv[4];
    const std::u16string_view password = encrypted ? kBenchPassword : u"";

    const auto start = std::chrono::steady_clock::now();
    int loaded = 0;
    if (phase == L"generate") {
        WriteBenchConfig(count, encrypted);
    } else if (phase == L"read" || phase == L"cards" || phase == L"cards-whole") {
        // The dashboard's start reads only what its cards show; "cards-whole"
        // is the same card read from the whole file, for comparison.
        SettingsManager store(phase == L"cards" ? SettingsManager::ReadScope::Cards : SettingsManager::ReadScope::Whole);
        const std::vector<std::u16string> names = SessionNames(store.ReadSections());
        if (phase == L"read") {
            for (const std::u16string& name : names) loaded += store.LoadSession(name, password) ? 1 : 0;
        } else {
            // All at once, as the dashboard's start reads them.
            for (const auto& card : store.LoadCards(names, password)) loaded += card ? 1 : 0;
        }
    } else if (phase == L"stages") {
        PrintStages(count, encrypted, password);
        return 0;
    } else if (phase == L"save") {
        SettingsManager store;
        store.Settings() = BenchSession(count / 2);
        store.Settings().notification = u"edited";
        store.SaveSession(BenchSessionName(count / 2), password);
    } else if (phase == L"rekey") {
        SettingsManager().ChangePassword(kNewPassword, password);
    } else {
        return 2;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-6s %6d sessions %-9s %8.3f s (CPU %.3f s)  file %7.1f MB  peak working set %7.1f MB%s\n",
                std::string(phase.begin(), phase.end()).c_str(), count, encrypted ? "encrypted" : "plain", seconds,
                ProcessCpuSeconds(),
                FileMegabytes(ConfigFilePath()), PeakWorkingSetMegabytes(),
                loaded ? ("  (" + std::to_string(loaded) + " loaded)").c_str() : "");
    return 0;
}
