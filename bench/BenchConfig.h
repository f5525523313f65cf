#pragma once

// Configuration files of many sessions for the benchmarks.

#include <string>

#include "storage/SessionSettings.h"

inline constexpr std::u16string_view kBenchPassword = u"bench master password";

SessionSettings BenchSession(int i);
std::u16string BenchSessionName(int i);

// Writes the configuration file (of the store's current folder) with `count`
// sessions, plain (passwords protected as the program stores them) or
// encrypted under kBenchPassword, in one write.
void WriteBenchConfig(int count, bool encrypted);
