// The alive check against UDP responders on 127.0.0.1, the walk over the
// card list with a scripted probe, and the main window's poll thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TcpGreeter.h"
#include "UdpResponder.h"
#include "LoopbackOnlyProbe.h"
#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "app/uMainForm.h"
#include "common/Utf.h"
#include "dashboard/Cardlist.h"
#include "dashboard/DashboardView.h"
#include "dashboard/uFrmCard.h"
#include "reach/UdpPoll.h"
#include "storage/IniDocument.h"
#include "storage/StateFile.h"
#include "ui/GdiPlus.h"
#include "ui/Handles.h"
#include "ui/StyleManager.h"

// Cards here are only probed, never opened.
static const CardHost kNoHost;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kTestLimit = 10s;  // no wait in these tests is ever longer

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::u16string Decimal(long long value) { return AsciiToUtf16(std::to_string(value)); }

// A server's thread sees a connection end a moment after the probe closed it.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace

// --- The alive check ---------------------------------------------------------

TEST(AliveCheck, OnlyTheExactTextFromTheProbedPortCounts) {
    const struct {
        UdpReply reply;
        bool alive;
        bool waitsTheWholeSecond;
    } cases[] = {
        {UdpReply::Exact, true, false},
        {UdpReply::OtherCase, false, false},
        {UdpReply::ExtraBytes, false, false},
        {UdpReply::FromOtherPort, false, true},  // ignored; no reply comes
        {UdpReply::OtherThenExact, true, false},  // ignored, and the wait goes on
        {UdpReply::None, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.reply));
        UdpResponder responder(c.reply);
        ASSERT_TRUE(responder.Bound());
        const auto start = Clock::now();
        EXPECT_EQ(DMUdpPoll().IsAlive(responder.HostText()), c.alive);
        const double seconds = SecondsSince(start);
        // One datagram of exactly the 16 bytes, whatever the answer.
        EXPECT_EQ(responder.Received(), std::vector<std::string>{"ZVNC_alive_check"});
        if (c.waitsTheWholeSecond) {
            EXPECT_GE(seconds, 0.9);
            EXPECT_LE(seconds, 3.0);
        }
    }
}

// The alive check reads a card's host text as the editor and the viewer do:
// "host::port" is the port, and a number that is no port probes nothing.
TEST(AliveCheck, TheHostTextIsReadAsEveryAddressIs) {
    UdpResponder responder(UdpReply::Exact);
    ASSERT_TRUE(responder.Bound());
    const long long port = responder.Port();
    ASSERT_GE(port, 100);  // a port the system picks: one colon is enough
    char hex[16];
    std::snprintf(hex, sizeof hex, "%llx", port);
    const struct {
        std::u16string text;
        bool alive;
    } cases[] = {
        {u"127.0.0.1:" + Decimal(port), true},
        {u"127.0.0.1::" + Decimal(port), true},  // the port, written as one
        {u"[127.0.0.1]::" + Decimal(port), true},
        {u"127.0.0.1:" + Decimal(port + 65536), false},  // no port: no probe
        {u"127.0.0.1:+" + Decimal(port), false},
        {u"127.0.0.1:0x" + AsciiToUtf16(hex), false},
        {u"127.0.0.1:", false},
        {u"127.0.0.1:x" + Decimal(port), false},
        {u"127.0.0.1:" + Decimal(port) + u":1", false},
        {u"127.0.0.1: " + Decimal(port), false},
        {u":" + Decimal(port), false},  // empty host
        {u"-127.0.0.1:" + Decimal(port), false},
        {u"", false},
        {u"127.0.0.1:" + Decimal(port), true},  // last, so that a stray datagram would be counted
    };
    std::size_t alive = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(DMUdpPoll().IsAlive(c.text), c.alive) << Utf16ToUtf8(c.text);
        if (c.alive) ++alive;
    }
    EXPECT_EQ(responder.Received().size(), alive);  // the others sent nothing to this port
}

// "srv:N" below 100 is display N: probed on port 5900 + N, where the viewer
// connects, never on port N.
TEST(AliveCheck, ADisplayNumberIsProbedOnItsPort) {
    std::unique_ptr<UdpResponder> responder;
    int display = 99;
    for (; display >= 90; --display) {
        responder = std::make_unique<UdpResponder>(UdpReply::Exact, static_cast<std::uint16_t>(5900 + display));
        if (responder->Bound()) break;
    }
    if (!responder->Bound()) GTEST_SKIP() << "127.0.0.1:5990 to 5999 are in use on this machine";
    EXPECT_TRUE(DMUdpPoll().IsAlive(u"127.0.0.1:" + Decimal(display)));
    EXPECT_TRUE(DMUdpPoll().IsAlive(u"127.0.0.1::" + Decimal(5900 + display)));
    EXPECT_TRUE(DMUdpPoll().IsAlive(u"127.0.0.1:" + Decimal(5900 + display)));
    EXPECT_FALSE(DMUdpPoll().IsAlive(u"127.0.0.1::" + Decimal(display)));  // port N itself: nothing there
    EXPECT_EQ(responder->Received().size(), 3u);
}

TEST(AliveCheck, AHostTextWithoutAColonIsProbedOnPort5900) {
    UdpResponder responder(UdpReply::Exact, 5900);
    if (!responder.Bound()) GTEST_SKIP() << "127.0.0.1:5900 is in use on this machine";
    EXPECT_TRUE(DMUdpPoll().IsAlive(u"127.0.0.1"));
    EXPECT_EQ(responder.Received().size(), 1u);
}

// --- The walk over the card list --------------------------------------------

namespace {

// A probe for the walks: answers from a table (true for the hosts listed),
// throws for one host, records the hosts in the order probed, and holds
// chosen hosts until the test lets them go. Every wait is bounded.
class ScriptedProbe {
public:
    std::vector<std::u16string> online;
    std::u16string throwsFor;
    std::vector<std::u16string> held;

    bool operator()(const std::u16string& host) {
        std::unique_lock guard(lock_);
        probed_.push_back(host);
        if (std::find(held.begin(), held.end(), host) != held.end()) {
            waitingAt_ = host;
            changed_.notify_all();
            changed_.wait_for(guard, kTestLimit, [&] { return waitingAt_.empty() || releaseAll_; });
            waitingAt_.clear();
        }
        if (host == throwsFor) throw std::runtime_error("probe failed");
        return std::find(online.begin(), online.end(), host) != online.end();
    }

    // True once the walk is held at `host`.
    bool WaitUntilHeldAt(const std::u16string& host) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, kTestLimit, [&] { return waitingAt_ == host; });
    }
    void Release() {
        std::lock_guard guard(lock_);
        waitingAt_.clear();
        changed_.notify_all();
    }
    void ReleaseAll() {
        std::lock_guard guard(lock_);
        releaseAll_ = true;
        changed_.notify_all();
    }
    std::vector<std::u16string> Probed() const {
        std::lock_guard guard(lock_);
        return probed_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::u16string waitingAt_;
    bool releaseAll_ = false;
    std::vector<std::u16string> probed_;
};

// One walk on a thread of its own, as the poll thread runs it; joined (and
// any held probe let go) when it goes out of scope.
class Walk {
public:
    explicit Walk(ScriptedProbe& probe)
        : probe_(&probe), thread_([&probe] { CardList::Instance().PollAll([&probe](const std::u16string& host) {
              return probe(host);
          }); }) {}
    // The real alive check: only for cards whose hosts stay on this machine.
    Walk() : thread_([] {
                 CardList::Instance().PollAll([](const std::u16string& host) { return DMUdpPoll().IsAlive(host); });
             }) {}
    ~Walk() { Join(); }
    void Join() {
        if (probe_) probe_->ReleaseAll();
        if (thread_.joinable()) thread_.join();
    }

private:
    ScriptedProbe* probe_ = nullptr;
    std::thread thread_;
};

// Cards on a dashboard of their own, entered in the card list; the state
// file in a folder of the test's own.
struct CardWalkTest : ::testing::Test {
    TempConfigFolder folder;
    GdiPlusSession gdiPlus;
    UiTestScope ui;
    LoopbackOnlyProbe loopbackOnly;
    UniqueWindow window{::CreateWindowExW(0, L"STATIC", L"cards", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                                          nullptr)};
    std::unique_ptr<DashboardView> view = std::make_unique<DashboardView>(window.Get());

    void SetUp() override {
        CardList::Instance().Clear();
        CardList::Instance().ClearStopRequest();
    }
    void TearDown() override {
        CardList::Instance().Clear();  // before the cards go with the view
        CardList::Instance().ClearStopRequest();
    }

    TfrmCard& AddCard(const std::u16string& name, const std::u16string& host, bool checkVncPort = true) {
        TfrmCard& card = view->AdoptCard(std::make_unique<TfrmCard>(kNoHost, *view));
        CardList::Instance().Add(name, &card);
        card.SetSessionName(name);
        SessionSettings settings;
        settings.name = name;
        settings.host = host;
        settings.checkVncPort = checkVncPort;
        card.LoadSettings(settings);
        return card;
    }

    // As a new start of the program finds them: the cards gone, and with
    // them all the walks learnt but the state file.
    void ForgetCards() {
        CardList::Instance().Clear();
        view = std::make_unique<DashboardView>(window.Get());
    }

    void WalkAndShow(const AliveWalkLimits& limits) {
        CardList::Instance().PollAllSideBySide(limits);
        PumpMessages();
    }

    static bool IsOnline(const TfrmCard& card) { return card.State().online && !card.State().offline; }
    static bool IsOffline(const TfrmCard& card) { return card.State().offline && !card.State().online; }
    static bool ShowsNoLight(const TfrmCard& card) { return !card.State().offline && !card.State().online; }
};

}  // namespace

TEST_F(CardWalkTest, VisitsCardsInKeyOrderAndShowsResultsThroughTheUiThread) {
    ScriptedProbe probe;
    probe.online = {u"hb", u"hB", u"hZ", u"h_", u"hb2"};
    probe.throwsFor = u"hA";
    Walk(probe).Join();
    EXPECT_TRUE(probe.Probed().empty());  // an empty list sends nothing

    const struct {
        const char16_t* name;
        const char16_t* host;
        bool onlineBefore;
        bool onlineAfter;
    } cards[] = {
        {u"b", u"hb", false, true},
        {u"B", u"hB", false, true},
        {u"a", u"ha", true, false},  // no answer
        {u"A", u"hA", true, false},  // the probe fails: offline, and the walk goes on
        {u"Zulu", u"hZ", false, true},
        {u"_", u"h_", false, true},
    };
    std::vector<TfrmCard*> made;
    for (const auto& c : cards) {
        made.push_back(&AddCard(c.name, c.host));
        made.back()->SetOnline(c.onlineBefore);
    }
    Walk(probe).Join();
    // Ordinal key order: upper case before lower case.
    EXPECT_EQ(probe.Probed(), (std::vector<std::u16string>{u"hA", u"hB", u"hZ", u"h_", u"ha", u"hb"}));
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(IsOnline(*made[i]), cards[i].onlineBefore) << "before the UI thread ran: " << i;
    }
    PumpMessages();
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(IsOnline(*made[i]), cards[i].onlineAfter) << i;
        EXPECT_NE(made[i]->State().online, made[i]->State().offline) << i;
    }

    // A changed host is probed at its new address from the next walk on.
    SessionSettings changed = made[0]->CardSettings;
    changed.host = u"hb2";
    made[0]->LoadSettings(changed);
    Walk(probe).Join();
    const std::vector<std::u16string> probed = probe.Probed();
    ASSERT_EQ(probed.size(), 12u);
    EXPECT_EQ(probed.back(), u"hb2");
}

TEST_F(CardWalkTest, AStopDuringAProbeEndsTheWalkAndLeavesThatCardAsItWas) {
    TfrmCard& a = AddCard(u"A", u"ha");
    TfrmCard& b = AddCard(u"B", u"hb");
    AddCard(u"C", u"hc");
    ScriptedProbe probe;
    probe.online = {u"ha", u"hb", u"hc"};
    probe.held = {u"hb"};
    {
        Walk walk(probe);
        ASSERT_TRUE(probe.WaitUntilHeldAt(u"hb"));
        CardList::Instance().RequestStop();
        probe.Release();
    }
    PumpMessages();
    EXPECT_EQ(probe.Probed(), (std::vector<std::u16string>{u"ha", u"hb"}));  // nothing after the stop
    EXPECT_TRUE(IsOnline(a));
    EXPECT_TRUE(IsOffline(b));  // its answer (online) was not shown

    Walk(probe).Join();  // the flag stays: a later walk sends nothing
    EXPECT_EQ(probe.Probed().size(), 2u);
}

TEST_F(CardWalkTest, TheResultOfACardRemovedOrReplacedDuringItsProbeIsDropped) {
    TfrmCard& a = AddCard(u"a", u"ha");
    TfrmCard& oldB = AddCard(u"b", u"hb");
    TfrmCard& c = AddCard(u"c", u"hc");
    TfrmCard& oldD = AddCard(u"d", u"hd");
    TfrmCard& e = AddCard(u"e", u"he");
    ScriptedProbe probe;
    probe.online = {u"ha", u"hb", u"hc", u"hd", u"he"};
    probe.held = {u"hb", u"hd"};
    TfrmCard* newB = nullptr;
    TfrmCard* newD = nullptr;
    {
        Walk walk(probe);
        ASSERT_TRUE(probe.WaitUntilHeldAt(u"hb"));
        newB = &AddCard(u"b", u"hb");  // the old card stays alive, no longer in the list
        probe.Release();

        ASSERT_TRUE(probe.WaitUntilHeldAt(u"hd"));
        const std::size_t before = view->CardCount();
        view->HideCard(oldD);  // as its remove picture does
        CardList::Instance().Remove(u"d");
        PumpMessages();  // the removed card is destroyed
        ASSERT_EQ(view->CardCount(), before - 1);
        newD = &AddCard(u"d", u"hd");
        probe.Release();
    }
    PumpMessages();
    EXPECT_EQ(probe.Probed(), (std::vector<std::u16string>{u"ha", u"hb", u"hc", u"hd", u"he"}));
    EXPECT_TRUE(IsOnline(a));
    EXPECT_TRUE(IsOnline(c));
    EXPECT_TRUE(IsOnline(e));  // the walk went on
    EXPECT_TRUE(IsOffline(oldB));
    EXPECT_TRUE(IsOffline(*newB));
    EXPECT_TRUE(IsOffline(*newD));
}

TEST_F(CardWalkTest, AnUnresolvableNameIsOfflineAndTheNextCardIsStillProbed) {
    UdpResponder responder(UdpReply::Exact);
    ASSERT_TRUE(responder.Bound());
    // A name with an empty label: it cannot resolve, and the resolver turns
    // it down before any query leaves the machine.
    TfrmCard& unknown = AddCard(u"1", u"no-such-host..invalid");
    TfrmCard& answering = AddCard(u"2", responder.HostText());
    TfrmCard& portZero = AddCard(u"3", u"127.0.0.1:");
    unknown.SetOnline(true);
    portZero.SetOnline(true);
    Walk().Join();  // the alive check itself
    PumpMessages();
    EXPECT_TRUE(IsOffline(unknown));
    EXPECT_TRUE(IsOnline(answering));
    EXPECT_TRUE(IsOffline(portZero));
    EXPECT_EQ(responder.Received().size(), 1u);
}

TEST_F(CardWalkTest, AVncGreetingCountsAsMuchAsTheEchoAndNothingIsAnsweredBack) {
    UdpResponder echo(UdpReply::Exact);
    UdpResponder silentUdp(UdpReply::None);
    TcpGreeter vnc("RFB 003.008\n");
    TcpGreeter oldVnc("RFB 003.003\n");
    TcpGreeter web("HTTP/1.1 400 Bad Request\r\n\r\n");
    TcpGreeter silentTcp("");
    TcpGreeter shortGreeting("RFB 003.0");  // then nothing
    for (bool bound : {echo.Bound(), silentUdp.Bound(), vnc.Bound(), oldVnc.Bound(), web.Bound(), silentTcp.Bound(),
                       shortGreeting.Bound()}) {
        ASSERT_TRUE(bound);
    }
    const auto at = [](std::uint16_t port) { return u"127.0.0.1:" + Decimal(port); };
    const struct {
        std::u16string host;
        bool online;
    } cases[] = {
        {echo.HostText(), true},         // the UDP echo alone
        {at(vnc.Port()), true},          // the greeting alone
        {at(oldVnc.Port()), true},
        {at(web.Port()), false},         // a port that accepts but greets otherwise
        {at(silentTcp.Port()), false},   // accepts and says nothing
        {at(shortGreeting.Port()), false},
        {silentUdp.HostText(), false},   // neither
        {u"127.0.0.1:", false},          // port 0
    };
    std::vector<TfrmCard*> cards;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        cards.push_back(&AddCard(Decimal(static_cast<long long>(i)), cases[i].host));
        cards.back()->SetOnline(!cases[i].online);
    }
    CardList::Instance().PollAllSideBySide(AliveWalkLimits{4, 400ms, 600ms});  // fewer at once than cards
    PumpMessages();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(IsOnline(*cards[i]), cases[i].online) << Utf16ToUtf8(cases[i].host);
        EXPECT_NE(cards[i]->State().online, cards[i]->State().offline) << i;
    }
    // The probe only listens: no byte goes back to a server, and each
    // connection is closed by the probe.
    for (const TcpGreeter* server : {&vnc, &oldVnc, &web, &silentTcp, &shortGreeting}) {
        ASSERT_TRUE(WaitUntil([&] { return server->Seen().closedByClient == 1; }, 2000ms));
        EXPECT_EQ(server->Seen().accepted, 1u);
        EXPECT_EQ(server->Seen().bytesFromClients, 0u);
    }
    EXPECT_EQ(echo.Received(), std::vector<std::string>{std::string(kAliveCheckText)});
    EXPECT_EQ(silentUdp.Received().size(), 1u);
}

// A VNC server counts every connection that does not log in against its
// address (and may refuse the address after five): a greeting once
// answered is kept in the state file, not asked again for a day, by this
// run or the next, until the server is another.
TEST_F(CardWalkTest, AGreetingOnceAnsweredIsKeptWithoutConnectingAgain) {
    TcpGreeter vnc("RFB 003.008\n");
    TcpGreeter other("RFB 003.008\n");
    ASSERT_TRUE(vnc.Bound() && other.Bound());
    const auto at = [](std::uint16_t port) { return u"127.0.0.1:" + Decimal(port); };
    const AliveWalkLimits limits{4, 300ms, 600ms};
    for (int start = 0; start < 3; ++start) {
        ForgetCards();
        TfrmCard& card = AddCard(u"Xvnc", at(vnc.Port()));
        for (int walk = 0; walk < 3; ++walk) {
            WalkAndShow(limits);
            EXPECT_TRUE(IsOnline(card)) << start << " " << walk;
        }
        if (start > 0) {
            EXPECT_NE(card.AliveHint().find(u"asked once"), std::u16string::npos) << Utf16ToUtf8(card.AliveHint());
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return vnc.Seen().closedByClient == 1; }, 2000ms));
    EXPECT_EQ(vnc.Seen().accepted, 1u);
    const IniDocument state = ReadStateFile();
    EXPECT_TRUE(state.Get(u"Greetings", u"127.0.0.1:" + Decimal(vnc.Port())).has_value());

    // Another address is another server: asked once too.
    TfrmCard& card = *CardList::Instance().Find(u"Xvnc");
    SessionSettings moved;
    moved.name = u"Xvnc";
    moved.host = at(other.Port());
    card.LoadSettings(moved);
    for (int walk = 0; walk < 2; ++walk) {
        WalkAndShow(limits);
        EXPECT_TRUE(IsOnline(card)) << walk;
    }
    ASSERT_TRUE(WaitUntil([&] { return other.Seen().closedByClient == 1; }, 2000ms));
    EXPECT_EQ(other.Seen().accepted, 1u);
    EXPECT_EQ(vnc.Seen().accepted, 1u);
}

// What the state file says about a server decides whether it is asked:
// only a greeting of the last day counts, and only for its own address; a
// garbled or missing file is no greeting. A viewer of ours that connected
// counts as a greeting.
TEST_F(CardWalkTest, TheStateFileDecidesWhetherTheGreetingIsAskedAgain) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    const struct {
        const char* what;
        std::function<std::u16string(std::uint16_t port)> stateFile;  // its text; empty: no file
        bool viewerConnected;
        std::size_t connections;
    } cases[] = {
        {"no file", [](std::uint16_t) { return std::u16string(); }, false, 1},
        {"an hour ago", [&](std::uint16_t port) {
             return u"[Greetings]\r\n127.0.0.1:" + Decimal(port) + u"=" + Decimal(now - 3600) + u"\r\n";
         }, false, 0},
        {"two days ago", [&](std::uint16_t port) {
             return u"[Greetings]\r\n127.0.0.1:" + Decimal(port) + u"=" + Decimal(now - 2 * 86400) + u"\r\n";
         }, false, 1},
        {"another port", [&](std::uint16_t port) {
             return u"[Greetings]\r\n127.0.0.1:" + Decimal(port + 1) + u"=" + Decimal(now) + u"\r\n";
         }, false, 1},
        {"garbled", [](std::uint16_t) { return std::u16string(u"\xFFFE[Greet\x0001=]]\r\n=="); }, false, 1},
        {"a viewer connected", [](std::uint16_t) { return std::u16string(); }, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TcpGreeter vnc("RFB 003.008\n");
        ASSERT_TRUE(vnc.Bound());
        ForgetCards();
        ::DeleteFileW(StateFilePath().c_str());
        if (const std::u16string text = c.stateFile(vnc.Port()); !text.empty()) {
            WriteBytes(StateFilePath(), Utf16LEFile(text));
        }
        const std::u16string host = u"127.0.0.1:" + Decimal(vnc.Port());
        if (c.viewerConnected) CardList::NoteViewerConnected(host);
        TfrmCard& card = AddCard(u"Xvnc", host);
        for (int walk = 0; walk < 3; ++walk) WalkAndShow(AliveWalkLimits{4, 300ms, 600ms});
        EXPECT_TRUE(IsOnline(card));
        ASSERT_TRUE(WaitUntil([&] { return vnc.Seen().closedByClient == c.connections; }, 2000ms));
        EXPECT_EQ(vnc.Seen().accepted, c.connections);
    }
}

// A server that answers the UDP alive check is never connected to, however
// often it is checked.
TEST_F(CardWalkTest, AServerThatEchoesIsNeverConnectedTo) {
    // The echo and a VNC greeter on one port number, as a server with an
    // echo beside it; the port the system gave the echo may be taken on TCP.
    std::unique_ptr<UdpResponder> echo;
    std::unique_ptr<TcpGreeter> vnc;
    for (int attempt = 0; attempt < 5 && !(vnc && vnc->Bound()); ++attempt) {
        echo = std::make_unique<UdpResponder>(UdpReply::Exact);
        ASSERT_TRUE(echo->Bound());
        vnc = std::make_unique<TcpGreeter>("RFB 003.008\n", echo->Port());
    }
    ASSERT_TRUE(vnc->Bound());
    TfrmCard& card = AddCard(u"Echoed", echo->HostText());
    for (int walk = 0; walk < 10; ++walk) {
        WalkAndShow(AliveWalkLimits{4, 300ms, 600ms});
        EXPECT_TRUE(IsOnline(card)) << walk;
    }
    EXPECT_EQ(echo->Received().size(), 10u);
    EXPECT_EQ(vnc->Seen().accepted, 0u);
    EXPECT_EQ(card.AliveHint().rfind(u"Answered the UDP alive check", 0), 0u) << Utf16ToUtf8(card.AliveHint());
}

// With "Check the VNC port" off, for the session or for all, the light
// shows the UDP answer alone, or that the server was not checked; the
// server's port is never connected to.
TEST_F(CardWalkTest, WithTheGreetingCheckOffOnlyTheEchoDecides) {
    UdpResponder echo(UdpReply::Exact);
    TcpGreeter vnc("RFB 003.008\n");
    ASSERT_TRUE(echo.Bound() && vnc.Bound());
    const std::u16string vncHost = u"127.0.0.1:" + Decimal(vnc.Port());
    const struct {
        const char* what;
        bool forSession;
        bool forAll;
    } cases[] = {{"off for the session", false, true}, {"off for all", true, false}, {"off for both", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetCards();
        ASSERT_TRUE(WriteCheckVncPortForAll(c.forAll));
        ASSERT_EQ(ReadCheckVncPortForAll(), c.forAll);
        TfrmCard& greeter = AddCard(u"Greeter", vncHost, c.forSession);
        TfrmCard& echoed = AddCard(u"Echoed", echo.HostText(), c.forSession);
        greeter.SetOnline(true);
        for (int walk = 0; walk < 2; ++walk) WalkAndShow(AliveWalkLimits{4, 300ms, 600ms});
        EXPECT_TRUE(ShowsNoLight(greeter));
        EXPECT_EQ(greeter.AliveHint(), u"Not checked: no answer to the UDP alive check, and the VNC port is not checked");
        EXPECT_TRUE(IsOnline(echoed));
        EXPECT_EQ(vnc.Seen().accepted, 0u);
    }
    // On again: the greeting is asked, once.
    ASSERT_TRUE(WriteCheckVncPortForAll(true));
    ForgetCards();
    TfrmCard& greeter = AddCard(u"Greeter", vncHost);
    for (int walk = 0; walk < 2; ++walk) WalkAndShow(AliveWalkLimits{4, 300ms, 600ms});
    EXPECT_TRUE(IsOnline(greeter));
    EXPECT_EQ(vnc.Seen().accepted, 1u);
}

TEST_F(CardWalkTest, HostsThatNeverAnswerAreProbedSideBySideOneDatagramEach) {
    // Every card at one silent address: a UDP socket that reads and never
    // replies, a TCP listener that accepts and never greets.
    // The port the system gave the UDP socket may be taken on TCP: then
    // another pair.
    std::unique_ptr<UdpResponder> udp;
    std::unique_ptr<TcpGreeter> tcp;
    for (int attempt = 0; attempt < 5 && !(tcp && tcp->Bound()); ++attempt) {
        udp = std::make_unique<UdpResponder>(UdpReply::None);
        ASSERT_TRUE(udp->Bound());
        tcp = std::make_unique<TcpGreeter>("", udp->Port());
    }
    ASSERT_TRUE(tcp->Bound());
    UdpResponder& silentUdp = *udp;
    TcpGreeter& silentTcp = *tcp;
    constexpr std::size_t kCards = 300;
    std::vector<TfrmCard*> cards;
    for (std::size_t i = 0; i < kCards; ++i) {
        cards.push_back(&AddCard(Decimal(static_cast<long long>(1000 + i)), silentUdp.HostText()));
        cards.back()->SetOnline(true);
    }
    CardList::Instance().PollAllSideBySide(AliveWalkLimits{128, 300ms, 300ms});
    PumpMessages();
    for (const TfrmCard* card : cards) EXPECT_TRUE(IsOffline(*card));
    EXPECT_TRUE(silentUdp.WaitForDatagrams(kCards, 2000ms));
    EXPECT_EQ(silentUdp.Received().size(), kCards);  // one datagram per probe, no retries
    for (const std::string& datagram : silentUdp.Received()) EXPECT_EQ(datagram, kAliveCheckText);
    EXPECT_TRUE(WaitUntil([&] { return silentTcp.Seen().closedByClient == kCards; }, 5000ms));
}

// --- The main window's poll thread ------------------------------------------

namespace {

struct PollThreadTest : ::testing::Test {
    TempConfigFolder folder;
    GdiPlusSession gdiPlus;
    UiTestScope ui;
    LoopbackOnlyProbe loopbackOnly;

    void SetUp() override { StyleManager::Instance().SetStyle(u"Windows10 Blue"); }
    void WriteConfig(std::u16string_view text) { WriteBytes(folder.ConfigPath(), Utf16LEFile(text)); }
};

}  // namespace

TEST_F(PollThreadTest, TheFirstWalkShowsResultsAndClosingDuringAProbeWaitsAboutASecond) {
    UdpResponder answering(UdpReply::Exact);
    UdpResponder silent(UdpReply::None);
    UdpResponder after(UdpReply::None);
    ASSERT_TRUE(answering.Bound() && silent.Bound() && after.Bound());
    // File order c, b, A; key order A, b, c.
    WriteConfig(u"[c]\r\nhost=" + after.HostText() + u"\r\n[b]\r\nhost=" + silent.HostText() + u"\r\n[A]\r\nhost=" +
                answering.HostText() + u"\r\n");
    const auto started = Clock::now();
    auto form = std::make_unique<TMainForm>();
    TfrmCard& a = *CardList::Instance().Find(u"A");
    EXPECT_FALSE(a.State().online);

    // The first walk, two seconds after start: A answers, then b's probe
    // waits for its second.
    ASSERT_TRUE(answering.WaitForDatagrams(1, kTestLimit));
    EXPECT_GE(SecondsSince(started), 1.9);
    ASSERT_TRUE(silent.WaitForDatagrams(1, kTestLimit));
    EXPECT_EQ(answering.Received().size(), 1u);
    PumpMessages();
    EXPECT_TRUE(a.State().online && !a.State().offline);

    const auto start = Clock::now();
    form.reset();
    const double seconds = SecondsSince(start);
    std::printf("closed during a probe in %.3f s\n", seconds);
    // Bounded by the rest of b's probe (under a second) and one pause step,
    // not by the fifteen-second pause or further probes; the bound leaves
    // room for a loaded machine, the printed figure is the real time.
    EXPECT_LE(seconds, 2.5);
    EXPECT_TRUE(after.Received().empty());  // the walk ended with b
    EXPECT_EQ(silent.Received().size(), 1u);
    EXPECT_EQ(answering.Received().size(), 1u);
    EXPECT_EQ(CardList::Instance().Find(u"A"), nullptr);
    PumpMessages();  // b's result, if one was posted, finds no card
}

TEST_F(PollThreadTest, ClosingRightAfterStartDoesNotWaitForTheFirstWalk) {
    UdpResponder responder(UdpReply::Exact);
    ASSERT_TRUE(responder.Bound());
    WriteConfig(u"[s]\r\nhost=" + responder.HostText() + u"\r\n");
    auto form = std::make_unique<TMainForm>();
    const auto start = Clock::now();
    form.reset();
    EXPECT_LT(SecondsSince(start), 1.5);  // well short of the two-second first sleep
    EXPECT_TRUE(responder.Received().empty());  // no walk began
}

// "Check the VNC port" for all sessions, in the side panel: kept in the
// state file (config.ini stays as it was), so the next start shows it as
// the user left it, and every walk reads it.
TEST_F(PollThreadTest, TheSidePanelSwitchForAllIsKeptInTheStateFile) {
    WriteConfig(u"[s]\r\nhost=127.0.0.1:1\r\n");
    const std::vector<std::uint8_t> config = ReadBytes(folder.ConfigPath());
    {
        TMainForm form;
        form.Show();
        form.MenuVirtualImageClick();  // the side panel opens, as the menu button opens it
        Control& box = form.CheckVncPortBox();
        EXPECT_TRUE(box.Checked());  // no state file yet: on
        EXPECT_NE(box.Text().find(u"some servers count each check as a failed login"), std::u16string::npos);
        box.Click();
        EXPECT_FALSE(box.Checked());
        EXPECT_FALSE(ReadCheckVncPortForAll());
        EXPECT_EQ(ReadStateFile().Get(u"Settings", u"checkVncPort"), u"0");
    }
    {
        TMainForm form;  // the next start
        form.Show();
        form.MenuVirtualImageClick();
        Control& box = form.CheckVncPortBox();
        EXPECT_FALSE(box.Checked());
        box.Click();
        EXPECT_TRUE(box.Checked());
        EXPECT_TRUE(ReadCheckVncPortForAll());
    }
    EXPECT_EQ(ReadBytes(folder.ConfigPath()), config);
}
