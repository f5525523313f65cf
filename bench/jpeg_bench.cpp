// How long the viewer's JPEG decoder (WicJpegDecoder: the Windows Imaging
// Component, under Wine its built-in libjpeg) takes for the pictures a
// server sent: decodes every *.jpg of a folder (written by
// bench/viewer_bench.py --dump-jpeg from our Tight+JPEG row) a few rounds
// and prints the time per picture and per update (frames.txt in the folder
// holds how many updates brought them). Prints only.
//
// jpeg_bench.exe FOLDER [rounds]

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rfb/JpegHeader.h"
#include "rfb/PixelBuffer.h"
#include "vncviewer/ComRef.h"
#include "vncviewer/WicImaging.h"

namespace {

struct Picture {
    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
};

std::vector<Picture> LoadPictures(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder + L"\\*.jpg").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {};
    do {
        names.push_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    std::vector<Picture> pictures;
    for (const std::wstring& name : names) {
        std::ifstream file(std::filesystem::path(folder + L"\\" + name), std::ios::binary);
        Picture picture;
        picture.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        const rfb::JpegFrame frame = rfb::ReadJpegFrame(picture.bytes.data(), picture.bytes.size());
        if (frame.fault != rfb::JpegFault::None) continue;
        picture.width = frame.width;
        picture.height = frame.height;
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// This process's CPU time (user + kernel), in milliseconds: the machine may
// be shared, and wall time then counts the waits for a core too.
double CpuMs() {
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) { return ((ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 10000.0; };
    return ms(kernel) + ms(user);
}

int ReadFrames(const std::wstring& folder) {
    std::ifstream file(std::filesystem::path(folder + L"\\frames.txt"));
    int frames = 0;
    file >> frames;
    return frames;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: jpeg_bench.exe FOLDER [rounds]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 3;
    const std::vector<Picture> pictures = LoadPictures(folder);
    const int frames = ReadFrames(folder);
    if (pictures.empty() || frames <= 0) {
        std::fprintf(stderr, "no pictures or no frames.txt in the folder\n");
        return 1;
    }
    ComApartment com(COINIT_MULTITHREADED);
    viewer::WicJpegDecoder decoder;
    int maxWidth = 0;
    int maxHeight = 0;
    double pixels = 0;
    std::size_t bytes = 0;
    for (const Picture& picture : pictures) {
        maxWidth = std::max(maxWidth, picture.width);
        maxHeight = std::max(maxHeight, picture.height);
        pixels += double(picture.width) * picture.height;
        bytes += picture.bytes.size();
    }
    rfb::OwnedPixelBuffer target(maxWidth, maxHeight);
    rfb::PixelBuffer view = target.View();
    std::vector<double> roundMs;
    std::vector<double> roundCpuMs;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuMs();
        for (const Picture& picture : pictures) {
            if (!decoder.Decode(picture.bytes.data(), picture.bytes.size(), view, rfb::Rect{0, 0, picture.width, picture.height})) {
                ++failed;
            }
        }
        roundMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        roundCpuMs.push_back(CpuMs() - cpuStart);
    }
    std::sort(roundMs.begin(), roundMs.end());
    std::sort(roundCpuMs.begin(), roundCpuMs.end());
    const double median = roundMs[roundMs.size() / 2];
    const double cpu = roundCpuMs[roundCpuMs.size() / 2];
    std::printf("%zu JPEG pictures (%.1f Mpixel, %.0f KB) from %d updates; %d rounds, %d failed decodes\n",
                pictures.size(), pixels / 1e6, bytes / 1024.0, frames, rounds, failed);
    std::printf("WIC decode, median round, CPU time: %.1f ms: %.3f ms per picture, %.2f ms per update, %.2f ms per Mpixel\n",
                cpu, cpu / pictures.size(), cpu / frames, cpu / (pixels / 1e6));
    std::printf("WIC decode, median round, wall time: %.1f ms: %.2f ms per update\n", median, median / frames);
    return 0;
}
