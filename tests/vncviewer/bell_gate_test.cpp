/*
 * Feeds one gate a fixed series of made-up instants, so nothing sleeps, and shows that a refused
 * ring does not restart the second: 2100ms flashes because the last flash was at 1000ms, not
 * 1500ms.
 */
#include <gtest/gtest.h>

#include "vncviewer/BellGate.h"

using namespace std::chrono_literals;

TEST(BellGate, TheFirstRingFlashesThenAtMostOneASecond) {
    const auto start = std::chrono::steady_clock::time_point{} + 100h;
    const struct {
        std::chrono::milliseconds at;
        bool flashes;
    } rings[] = {
        {0ms, true}, {10ms, false}, {999ms, false},  // a burst
        {1000ms, true},                              // a second after the last flash
        {1500ms, false}, {2100ms, true},  {5000ms, true}, {5000ms, false},
    };
    BellGate gate;
    for (const auto& ring : rings) EXPECT_EQ(gate.Admit(start + ring.at), ring.flashes) << ring.at.count();
}
