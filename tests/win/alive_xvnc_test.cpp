// The alive check against two real VNC servers that count every connection
// that does not log in as a failed login: one with a UDP echo beside it, one
// without. alive_servers.py starts them, hands their ports over and, once
// this program has ended, reads their logs: the echoed one saw no
// connection, the other one at most one, and the user's login succeeds.
// Here: thirty walks and more over five starts of the main window, the
// walks made quick through the poll thread's timings.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "UdpResponder.h"
#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "app/uMainForm.h"
#include "common/Utf.h"
#include "dashboard/Cardlist.h"
#include "dashboard/uFrmCard.h"
#include "reach/PollThread.h"
#include "storage/StateFile.h"
#include "ui/GdiPlus.h"
#include "ui/StyleManager.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kStarts = 5;
constexpr std::size_t kWalksPerStart = 6;
constexpr auto kStartLimit = 60s;  // for a start's walks, on a loaded machine

std::uint16_t PortFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    return text ? static_cast<std::uint16_t>(std::atoi(text)) : 0;
}

std::u16string Decimal(long long value) { return AsciiToUtf16(std::to_string(value)); }

struct QuickWalks {
    QuickWalks() { SetDefaultPollTimingsForTesting(PollTimings{100ms, 1, 50ms}); }
    ~QuickWalks() { SetDefaultPollTimingsForTesting(PollTimings{}); }
};

}  // namespace

TEST(AliveCheckAgainstXvnc, ThirtyWalksOverFiveStartsCostNoLogin) {
    const std::uint16_t echoedPort = PortFromEnvironment("ZELTO_ALIVE_ECHOED_PORT");
    const std::uint16_t plainPort = PortFromEnvironment("ZELTO_ALIVE_PLAIN_PORT");
    if (!echoedPort || !plainPort) GTEST_SKIP() << "run by alive_servers.py, which starts the servers";

    TempConfigFolder folder;
    GdiPlusSession gdiPlus;
    UiTestScope ui;
    QuickWalks quick;
    StyleManager::Instance().SetStyle(u"Windows10 Blue");
    UdpResponder echo(UdpReply::Exact, echoedPort);  // the echo beside the first server
    ASSERT_TRUE(echo.Bound());
    WriteBytes(folder.ConfigPath(), Utf16LEFile(u"[Echoed]\r\nhost=127.0.0.1:" + Decimal(echoedPort) +
                                                u"\r\n[Plain]\r\nhost=127.0.0.1:" + Decimal(plainPort) + u"\r\n"));

    for (int start = 0; start < kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        auto form = std::make_unique<TMainForm>();
        TfrmCard& echoed = *CardList::Instance().Find(u"Echoed");
        TfrmCard& plain = *CardList::Instance().Find(u"Plain");
        // Every walk checks both cards; the echo counts the walks.
        const std::size_t walksBefore = echo.Received().size();
        const auto deadline = Clock::now() + kStartLimit;
        while (echo.Received().size() < walksBefore + kWalksPerStart && Clock::now() < deadline) PumpMessagesFor(20);
        PumpMessagesFor(200);  // the last walk's results
        EXPECT_GE(echo.Received().size(), walksBefore + kWalksPerStart);
        EXPECT_TRUE(echoed.State().online) << Utf16ToUtf8(echoed.AliveHint());
        EXPECT_TRUE(plain.State().online) << Utf16ToUtf8(plain.AliveHint());
        EXPECT_EQ(echoed.AliveHint().rfind(u"Answered the UDP alive check", 0), 0u) << Utf16ToUtf8(echoed.AliveHint());
        EXPECT_EQ(plain.AliveHint().rfind(u"Answered the VNC greeting", 0), 0u) << Utf16ToUtf8(plain.AliveHint());
        form.reset();
    }
    std::printf("%zu walks over %d starts\n", echo.Received().size(), kStarts);
    EXPECT_GE(echo.Received().size(), kStarts * kWalksPerStart);
    // The greeting the plain server gave is what the later starts kept.
    EXPECT_TRUE(ReadStateFile().Get(u"Greetings", u"127.0.0.1:" + Decimal(plainPort)).has_value());
}
