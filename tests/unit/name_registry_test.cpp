/*
 * Exercises NameRegistry as a map from UTF-16 names to values, where names keep their exact
 * spelling and walks follow code unit order. Add returns a token, and FindCurrent gives the value
 * only while that token's entry is the one stored. The last test walks with NextAfter while a
 * second thread adds and removes names.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/NameRegistry.h"

TEST(NameRegistry, OrdinalCaseSensitiveKeysInCodeUnitOrder) {
    NameRegistry<int> registry;
    for (const char16_t* name : {u"beta", u"Beta", u"alpha", u"\u00E4rger", u"Zulu", u" padded "}) {
        registry.Add(name, 1);
    }
    std::vector<std::u16string> order;
    for (const auto& entry : registry.SnapshotInKeyOrder()) order.push_back(entry.name);
    // Code unit values decide: space 0x20, B 0x42, Z 0x5A, a 0x61, b 0x62, then 0xE4, which a
    // locale would put next to a.
    const std::vector<std::u16string> expected = {u" padded ", u"Beta", u"Zulu", u"alpha", u"beta", u"\u00E4rger"};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(registry.Contains(u"Beta"));
    EXPECT_FALSE(registry.Contains(u"BETA"));
    EXPECT_FALSE(registry.Contains(u"padded"));
    EXPECT_FALSE(registry.Find(u"missing").has_value());
    EXPECT_EQ(registry.Size(), 6u);  // a lookup never adds
}

TEST(NameRegistry, ReplacedOrRemovedEntriesAreNoLongerCurrent) {
    NameRegistry<int> registry;
    const auto first = registry.Add(u"s", 1);
    EXPECT_EQ(registry.FindCurrent(u"s", first), 1);
    // Adding a name again replaces its entry, so the first token goes stale although the name is
    // still there.
    const auto second = registry.Add(u"s", 2);
    EXPECT_NE(first, second);
    EXPECT_FALSE(registry.FindCurrent(u"s", first).has_value());
    EXPECT_EQ(registry.FindCurrent(u"s", second), 2);
    EXPECT_EQ(registry.Remove(u"s"), 2);
    EXPECT_FALSE(registry.FindCurrent(u"s", second).has_value());
    EXPECT_FALSE(registry.Remove(u"s").has_value());
    EXPECT_TRUE(registry.IsEmpty());
}

TEST(NameRegistry, AWalkGoesOnInKeyOrderWhileEntriesComeAndGo) {
    NameRegistry<int> registry;
    for (int i = 0; i < 200; ++i) registry.Add(u"n" + std::u16string(1, static_cast<char16_t>(u'A' + i % 50)) + std::u16string(1, static_cast<char16_t>(u'0' + i / 50)), i);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        for (int round = 0; !stop; ++round) {
            // The suffix x sorts after the digits, so nAx comes and goes between nA3 and nB0, in
            // the middle of the walk.
            const std::u16string name = u"n" + std::u16string(1, static_cast<char16_t>(u'A' + round % 50)) + u"x";
            registry.Add(name, round);
            registry.Remove(name);
        }
    });
    for (int walk = 0; walk < 50; ++walk) {
        std::optional<std::u16string> last;
        int visited = 0;
        while (auto next = registry.NextAfter(last)) {
            if (last) ASSERT_LT(*last, next->name);
            last = next->name;
            ++visited;
        }
        // The 200 fixed names must turn up; a churned one may be met as well.
        EXPECT_GE(visited, 200);
    }
    stop = true;
    churn.join();
}
