// The contract viewer, the stand-in for "vncviewer.exe" that the hosting
// tests start: it must receive its command line as Windows splits it, show
// its window of the named class when told, answer a host's requests while
// the host waits in SendMessageW, write down commands, parent, style and
// focus changes, and end, hang or resize itself as told.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "ContractViewer.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kLimit = 6000ms;  // the longest any single wait may take

// A plain window of the test's own thread standing in for the manager's host
// panel: it records the WM_COPYDATA reports it receives.
class TestHost {
public:
    // kind holds dwData and value the first four payload bytes. The defaulted comparison lets a
    // test compare the whole list of reports, order included, in one EXPECT_EQ.
    struct Report {
        ULONG_PTR kind;
        std::int32_t value;
        bool operator==(const Report&) const = default;
    };

    TestHost() {
        // Registered once for the whole process, however many hosts are made: a second
        // RegisterClassW under the same name would fail and give 0, and CreateWindowExW would then
        // have no class to use.
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = Procedure;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"ZeltoContractTestHost";
            return ::RegisterClassW(&windowClass);
        }();
        // Passing this lets Procedure find its host. Messages already arrive while CreateWindowExW
        // runs, when window_ is still null, so Procedure works from the handle it is given and not
        // from window_.
        window_ = ::CreateWindowExW(0, MAKEINTATOM(registered), L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    }
    // DestroyWindow works just on the thread that made the window, so a host must end on the
    // thread that built it. Messages sent during the destruction still find a live object, since
    // reports_ goes after this body.
    ~TestHost() { ::DestroyWindow(window_); }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    HWND Window() const { return window_; }
    const std::vector<Report>& Reports() const { return reports_; }

    // Sends a request as the manager does: wParam and payload name the host.
    void Ask(HWND viewer, ULONG_PTR kind) const {
        // Window handles carry 32 significant bits even in a 64-bit process, so the narrowing
        // loses nothing and the payload is exactly four bytes.
        const auto handle = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(window_));
        // lpData is not const, hence the cast. Both data and handle may live on the stack because
        // SendMessageW returns after the receiver has finished; meanwhile this thread still runs
        // Procedure for messages sent to it, so the viewer's answer can be recorded before Ask
        // returns.
        COPYDATASTRUCT data{kind, sizeof handle, const_cast<std::int32_t*>(&handle)};
        ::SendMessageW(viewer, WM_COPYDATA, reinterpret_cast<WPARAM>(window_), reinterpret_cast<LPARAM>(&data));
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            ::SetWindowLongPtrW(window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        // Null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO; those take the
        // default path.
        auto* host = reinterpret_cast<TestHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (host && message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // A payload below four bytes leaves no report, yet the sender still gets TRUE. memcpy
            // reads the number without relying on how lpData is aligned.
            if (data && data->cbData >= 4 && data->lpData) {
                std::int32_t value = 0;
                std::memcpy(&value, data->lpData, sizeof value);
                host->reports_.push_back({data->dwData, value});
            }
            return TRUE;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::vector<Report> reports_;
};

// Sends a WM_COPYDATA request with any payload.
void SendCopyData(HWND viewer, WPARAM wParam, ULONG_PTR kind, const void* payload, DWORD size) {
    // size is taken as given and not measured, so a test can announce four bytes while passing a
    // null payload.
    COPYDATASTRUCT data{kind, size, const_cast<void*>(payload)};
    ::SendMessageW(viewer, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&data));
}

std::vector<std::wstring> Texts(const std::vector<ContractEvent>& events) {
    std::vector<std::wstring> texts;
    for (const ContractEvent& event : events) texts.push_back(event.text);
    return texts;
}

// Starts a viewer for `className` and waits for its window.
struct RunningViewer {
    // arguments follows the class name directly, so text passed there must begin with a blank.
    // When the process did not start, window is null at once, without waiting out kLimit.
    RunningViewer(const std::wstring& className, const std::wstring& arguments = L"")
        : process(L"vncviewer.exe 127.0.0.1:5900 -classname " + className + arguments),
          window(process.Started() ? WaitForViewerWindow(className, kLimit) : nullptr) {}
    ContractViewerProcess process;
    HWND window;
};

}  // namespace

TEST(ContractViewer, ReceivesItsCommandLineAsCommandLineToArgvWSplitsIt) {
    struct Case {
        std::wstring line;
        std::wstring className;
        std::vector<std::wstring> options;  // as logged, in order
    };
    // Runs of blanks separate words once, so "-password  -nostatus" gives two words and -nostatus
    // becomes the password; no nostatus entry is expected. In the second line the password is
    // written C:\dir\\\"q: three backslashes before a quote give one backslash and a literal
    // quote, so C:\dir\"q is logged.
    const Case cases[] = {
        // An empty password leaves two blanks: the password takes the next word.
        {L"vncviewer.exe host:5901 -password  -nostatus -directx -noborder -notoolbar -classname vnc_ArgvA"
         L" -InfoMsg \"say \\\"hi\\\" to all\" -user \"Ann Lee\"",
         L"vnc_ArgvA",
         {L"server host:5901", L"password -nostatus", L"directx", L"noborder", L"notoolbar", L"classname vnc_ArgvA",
          L"infomsg say \"hi\" to all", L"user Ann Lee"}},
        // Backslashes stay literal unless a quote follows them.
        {L"vncviewer.exe -proxy \"rep host:5500\" ID:1234 -password \"C:\\dir\\\\\\\"q\" -classname vnc_ArgvB"
         L" -dsmplugin  -encoding tight",
         L"vnc_ArgvB",
         {L"proxy rep host:5500", L"server ID:1234", L"password C:\\dir\\\"q", L"classname vnc_ArgvB",
          L"dsmplugin -encoding", L"extra tight"}},
        // An empty host leaves two blanks; unknown options are passed over.
        {L"vncviewer.exe  -password secret -classname vnc_ArgvC -viewOnly -NoCursorShape -noremotecursor"
         L" -disableclipboard -JapKeyboard -zoom",
         L"vnc_ArgvC",
         {L"password secret", L"classname vnc_ArgvC", L"viewonly", L"nocursorshape", L"noremotecursor",
          L"disableclipboard", L"japkeyboard", L"unknown -zoom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line: " << std::string(c.line.begin(), c.line.end()));
        ContractViewerSetup setup;
        ContractViewerProcess viewer(c.line);
        ASSERT_TRUE(viewer.Started()) << "vncviewer.exe not found beside the test program";
        // The viewer writes its log from another process, so the test waits for the window event
        // before reading; the command line and options must have been logged by then.
        ASSERT_TRUE(setup.WaitForEvent("window"));

        const std::vector<ContractEvent> cmdline = setup.Events("cmdline", viewer.Id());
        ASSERT_EQ(cmdline.size(), 1u);
        EXPECT_EQ(cmdline[0].text, c.line);
        EXPECT_EQ(setup.Argv(viewer.Id()), SplitCommandLine(c.line));
        EXPECT_EQ(Texts(setup.Events("option", viewer.Id())), c.options);

        const std::vector<ContractEvent> classes = setup.Events("class", viewer.Id());
        ASSERT_EQ(classes.size(), 1u);
        EXPECT_EQ(classes[0].text, c.className);
        const HWND window = FindViewerWindow(c.className);
        ASSERT_NE(window, nullptr);
        ::SendMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(viewer.WaitForExit(kLimit));
    }
}

TEST(ContractViewer, ShowsItsTopLevelWindowOfTheNamedClassAfterTheDelay) {
    ContractBehaviour behaviour;
    behaviour.delayMs = 1000;
    ContractViewerSetup setup(behaviour);
    const ULONGLONG launched = ::GetTickCount64();
    ContractViewerProcess viewer(L"vncviewer.exe 127.0.0.1 -classname vnc_Delayed");
    ASSERT_TRUE(viewer.Started());

    ASSERT_TRUE(setup.WaitForEvent("start"));
    EXPECT_EQ(FindViewerWindow(L"vnc_Delayed"), nullptr) << "the window came before its delay";
    const HWND window = WaitForViewerWindow(L"vnc_Delayed", kLimit);
    ASSERT_NE(window, nullptr);
    EXPECT_GE(::GetTickCount64() - launched, 1000u);

    // The class is found as soon as the window exists, while the viewer is
    // still inside CreateWindowExW; its style and visibility are final once
    // the viewer reports the window.
    const auto created = setup.WaitForEvent("window");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->Window(0), window);

    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(owner, viewer.Id());
    EXPECT_EQ(::GetAncestor(window, GA_PARENT), ::GetDesktopWindow());
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(::GetWindowLongPtrW(window, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);

    const auto parent = setup.WaitForEvent("parent");
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->text, L"0");
}

TEST(ContractViewer, AnswersTheHostWhileTheHostWaitsForTheRequest) {
    ContractBehaviour behaviour;
    behaviour.aspect = 133;
    behaviour.screens = 3;
    behaviour.aspectLater = ContractBehaviour::Later{150, {300, true}};
    ContractViewerSetup setup(behaviour);
    TestHost host;
    RunningViewer viewer(L"vnc_Answers");
    ASSERT_NE(viewer.window, nullptr);

    // Each answer has arrived by the time SendMessageW returns.
    host.Ask(viewer.window, 0);
    EXPECT_EQ(host.Reports(), (std::vector<TestHost::Report>{{0, 133}}));
    host.Ask(viewer.window, 1);
    EXPECT_EQ(host.Reports(), (std::vector<TestHost::Report>{{0, 133}, {1, 3}}));

    // Requests too short or without data are refused and answer nothing.
    const std::int16_t shortPayload = 7;
    SendCopyData(viewer.window, reinterpret_cast<WPARAM>(host.Window()), 1, &shortPayload, sizeof shortPayload);
    SendCopyData(viewer.window, reinterpret_cast<WPARAM>(host.Window()), 0, nullptr, 4);
    // The log text of a refused request is its kind and size: kind 1 with the two bytes of
    // shortPayload gives "1 2".
    const std::vector<ContractEvent> refused = setup.Events("copydata_bad");
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].text, L"1 2");
    EXPECT_EQ(refused[1].Number(0), 0);  // the size that arrives without data is the system's choice
    EXPECT_EQ(host.Reports().size(), 2u);

    // The later aspect ratio reaches the host that asked last, unasked.
    ASSERT_TRUE(WaitUntil([&] { return host.Reports().size() == 3; }, kLimit));
    EXPECT_EQ(host.Reports()[2], (TestHost::Report{0, 150}));
    EXPECT_EQ(setup.Events("aspect_changed").size(), 1u);
}

TEST(ContractViewer, LogsEveryCommandAndScreenChoiceInOrder) {
    ContractViewerSetup setup;
    RunningViewer viewer(L"vnc_Commands");
    ASSERT_NE(viewer.window, nullptr);

    // Each message is sent, not posted, so it has been handled before the next goes out and the
    // log order is the sending order. None of these values is SC_CLOSE.
    const WPARAM commands[] = {110, 1007, 50112, 50100, 50110};
    for (WPARAM command : commands) ::SendMessageW(viewer.window, WM_SYSCOMMAND, command, 0);
    for (std::int32_t screen : {0, 1, 3}) {
        SendCopyData(viewer.window, reinterpret_cast<WPARAM>(viewer.window), 2, &screen, sizeof screen);
    }

    EXPECT_EQ(Texts(setup.Events("syscommand", viewer.process.Id())),
              (std::vector<std::wstring>{L"110", L"1007", L"50112", L"50100", L"50110"}));
    EXPECT_EQ(Texts(setup.Events("screen", viewer.process.Id())), (std::vector<std::wstring>{L"0", L"1", L"3"}));
    EXPECT_TRUE(::IsWindow(viewer.window)) << "a command ended the viewer";
}

TEST(ContractViewer, LogsItsParentStyleSizeAndFocusAsTheHostChangesThem) {
    ContractViewerSetup setup;
    TestHost host;
    RunningViewer viewer(L"vnc_Embedded");
    ASSERT_NE(viewer.window, nullptr);
    // Lower-case hexadecimal without prefix or leading zeros, the form in which the log gives
    // handles and styles. A 64-bit value needs at most 16 digits, well within the 32 characters.
    const auto hex = [](std::uintptr_t value) {
        wchar_t text[32];
        std::swprintf(text, 32, L"%llx", static_cast<unsigned long long>(value));
        return std::wstring(text);
    };

    ::SetParent(viewer.window, host.Window());
    const LONG_PTR style = ::GetWindowLongPtrW(viewer.window, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_CAPTION);
    ::SetWindowLongPtrW(viewer.window, GWL_STYLE, style);
    ::MoveWindow(viewer.window, 10, 10, 300, 200, TRUE);
    // A viewer without a host reports its parent as 0, so waiting for just any parent event could
    // match that one; the text must be the host's handle.
    const std::wstring hostText = hex(reinterpret_cast<std::uintptr_t>(host.Window()));
    EXPECT_TRUE(setup.WaitForEvent("parent", kLimit, [&](const ContractEvent& e) { return e.text == hostText; }));
    EXPECT_TRUE(setup.WaitForEvent("style", kLimit, [&](const ContractEvent& e) {
        return e.text == hex(static_cast<std::uintptr_t>(style) & 0xFFFFFFFFu);
    }));
    RECT client{};
    ::GetClientRect(viewer.window, &client);
    // MoveWindow sets the outer size, 300 by 200, whereas the log gives the client area, so the
    // expected text is read back from the window.
    const std::wstring sizeText = std::to_wstring(client.right) + L" " + std::to_wstring(client.bottom);
    EXPECT_TRUE(setup.WaitForEvent("size", kLimit, [&](const ContractEvent& e) { return e.text == sizeText; }));

    ::SetForegroundWindow(host.Window());
    ::SetFocus(viewer.window);
    // SetFocus works on a window of another thread just when the two input queues are joined,
    // which the SetParent above brings about.
    EXPECT_TRUE(setup.WaitForEvent("setfocus"));
    ::SetFocus(host.Window());
    EXPECT_TRUE(setup.WaitForEvent("killfocus"));

    ::SetParent(viewer.window, nullptr);
    EXPECT_TRUE(setup.WaitForEvent("parent", kLimit, [](const ContractEvent& e) { return e.text == L"0"; }));
}

TEST(ContractViewer, ResizesHangsAndEndsByItselfWhenTold) {
    ContractBehaviour behaviour;
    // The moments are 0, 100 and 1500, so the events come as resize, hang, exit and are awaited in
    // that order. The hang of 1000 is longer than the 200 ms probe and ends before the exit, which
    // leaves time for the second probe.
    behaviour.resize = ContractBehaviour::Resize{320, 240, {0, true}};
    behaviour.hang = ContractBehaviour::Later{1000, {100, true}};
    behaviour.exitAt = ContractBehaviour::Moment{1500, true};
    ContractViewerSetup setup(behaviour);
    TestHost host;
    RunningViewer viewer(L"vnc_Restless");
    ASSERT_NE(viewer.window, nullptr);
    EXPECT_TRUE(setup.Events("resize").empty()) << "the timers start with the first request";
    host.Ask(viewer.window, 0);

    ASSERT_TRUE(setup.WaitForEvent("resize"));
    RECT frame{};
    ::GetWindowRect(viewer.window, &frame);
    EXPECT_EQ(frame.right - frame.left, 320);
    EXPECT_EQ(frame.bottom - frame.top, 240);

    ASSERT_TRUE(setup.WaitForEvent("hang"));
    DWORD_PTR result = 0;
    // WM_NULL does nothing, so a non-zero return says just that the message loop is running. Here
    // the call must give 0 because 200 ms pass unanswered.
    EXPECT_EQ(::SendMessageTimeoutW(viewer.window, WM_NULL, 0, 0, SMTO_NORMAL, 200, &result), 0)
        << "a hanging viewer answered";
    ASSERT_TRUE(setup.WaitForEvent("hang_end"));
    EXPECT_NE(::SendMessageTimeoutW(viewer.window, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result), 0);

    EXPECT_TRUE(viewer.process.WaitForExit(kLimit));
    EXPECT_TRUE(setup.Events("close").empty());
    EXPECT_EQ(setup.Events("exit").size(), 1u);
}

TEST(ContractViewer, WmCloseEndsTheProcessAfterAnyHangInside) {
    for (const int hangOnCloseMs : {0, 1500}) {
        SCOPED_TRACE(testing::Message() << "hang_on_close=" << hangOnCloseMs);
        ContractBehaviour behaviour;
        behaviour.hangOnCloseMs = hangOnCloseMs;
        ContractViewerSetup setup(behaviour);
        RunningViewer viewer(L"vnc_Closing");
        ASSERT_NE(viewer.window, nullptr);

        DWORD_PTR result = 0;
        // With no hang the answer must come within 5000 ms. With 1500 ms of hang the 200 ms limit
        // runs out and the call returns 0, but the viewer goes on with the close and must still
        // end.
        const LRESULT answered =
            ::SendMessageTimeoutW(viewer.window, WM_CLOSE, 0, 0, SMTO_NORMAL, hangOnCloseMs > 0 ? 200 : 5000, &result);
        EXPECT_EQ(answered != 0, hangOnCloseMs == 0);
        EXPECT_TRUE(viewer.process.WaitForExit(kLimit));
        std::vector<std::string> names;
        for (const ContractEvent& event : setup.Events(viewer.process.Id())) names.push_back(event.name);
        const auto close = std::find(names.begin(), names.end(), "close");
        EXPECT_EQ(std::count(names.begin(), names.end(), "close"), 1);
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), "exit");
        // If close were absent, find would give names.end() and the difference would equal
        // names.size(), so this also fails then; otherwise it requires a later entry, which is the
        // exit.
        EXPECT_LT(close - names.begin(), static_cast<std::ptrdiff_t>(names.size()) - 1);
    }
}
