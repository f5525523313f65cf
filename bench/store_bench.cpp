// Times the configuration store on files of N sessions, plain or encrypted.
//
//   store_bench <folder> <sessions> <plain|encrypted> generate|read|cards|save|rekey
//
// "generate" writes the file once; each other phase runs in a process of its
// own so that the peak memory it prints is its own. "read" is the start-up
// read path (ReadSections, then LoadSession of every session); "cards" the
// same without the session passwords, as the dashboard loads them. bench/run_store_bench.sh
// runs them all.

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "common/WinString.h"
#include "bench/BenchConfig.h"
#include "storage/ConfigFile.h"
#include "storage/ConfigLocation.h"
#include "storage/Settingsmanager.h"

namespace {

constexpr std::u16string_view kNewPassword = u"another bench password";

double PeakWorkingSetMegabytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

double FileMegabytes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    return static_cast<double>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) /
           (1024.0 * 1024.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        std::fputs("usage: store_bench <folder> <sessions> <plain|encrypted> generate|read|cards|save|rekey\n", stderr);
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
    } else if (phase == L"read" || phase == L"cards") {
        const auto sessionPassword =
            phase == L"read" ? SettingsManager::SessionPassword::Load : SettingsManager::SessionPassword::Skip;
        SettingsManager store;
        for (const std::u16string& name : store.ReadSections()) {
            if (IsReservedSectionName(name)) continue;
            loaded += store.LoadSession(name, password, sessionPassword) ? 1 : 0;
        }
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
    std::printf("%-6s %6d sessions %-9s %8.3f s  file %7.1f MB  peak working set %7.1f MB%s\n",
                std::string(phase.begin(), phase.end()).c_str(), count, encrypted ? "encrypted" : "plain", seconds,
                FileMegabytes(ConfigFilePath()), PeakWorkingSetMegabytes(),
                loaded ? ("  (" + std::to_string(loaded) + " loaded)").c_str() : "");
    return 0;
}
