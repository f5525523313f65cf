// The picture of an embedded viewer under Wine, where the viewer's own
// pixels never reach the screen: the host draws the frame the viewer shares.
//
// WineFrameMirror against frames written here (what a host accepts from
// another process, and which part it redraws), and our real vncviewer.exe
// against a real Xvnc embedded in a TabSheet: the host panel's pixels show
// the server's screen, follow its changes, and follow the viewer into a
// second host. The second part needs the server that
// tests/win/frame_servers.py starts (it runs this program); without it,
// it is skipped.
//
// Pixels are read from the host window's own DC: what the program drew
// there, whatever other windows cover the display.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScreenCapture.h"
#include "UiTestSupport.h"
#include "WinTestSupport.h"
#include "common/UniqueHandle.h"
#include "common/WinString.h"
#include "common/WineFrameFormat.h"
#include "ui/GdiPlus.h"
#include "ui/PageControl.h"
#include "ui/StyleManager.h"
#include "ui/WindowBase.h"
#include "viewer/Tabsheet.h"
#include "viewer/Tabsheetlist.h"
#include "viewer/ViewerCommandLine.h"
#include "viewer/WineFrameMirror.h"

using namespace std::chrono_literals;

namespace {

constexpr COLORREF kHostBackground = RGB(255, 255, 255);

// Pumps this thread's messages until `done` holds or `limit` passed.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        PumpMessages();
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    PumpMessages();
    return done();
}

// What the host window holds at a point of its client area, children
// included.
COLORREF HostPixel(HWND host, POINT point) {
    HDC dc = ::GetDCEx(host, nullptr, DCX_CACHE);
    const COLORREF colour = ::GetPixel(dc, point.x, point.y);
    ::ReleaseDC(host, dc);
    return colour;
}

bool Near(COLORREF a, COLORREF b) {
    const auto close = [](int x, int y) { return std::abs(x - y) <= 3; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

std::string Describe(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

// The viewer's client area in the host's client coordinates.
RECT ClientInHost(HWND viewer, HWND host) {
    RECT client{};
    ::GetClientRect(viewer, &client);
    ::MapWindowPoints(viewer, host, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

// A host window as the program's are: it hands its messages to a mirror
// first, and erases to white.
class MirrorHost : public WindowBase {
public:
    MirrorHost(HWND parent, RECT bounds) {
        CreateParams params;
        params.className = L"ZeltoFrameTestHost";
        params.style = (parent ? WS_CHILD : WS_OVERLAPPED) | WS_VISIBLE | WS_CLIPCHILDREN;
        params.parent = parent;
        params.bounds = bounds;
        CreateWindowFor(params);
    }
    WineFrameMirror mirror;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (mirror.HandleMessage(Hwnd(), message, wParam, lParam)) return 0;
        if (message == WM_ERASEBKGND) {
            RECT client{};
            ::GetClientRect(Hwnd(), &client);
            UniqueBrush brush(::CreateSolidBrush(kHostBackground));
            ::FillRect(reinterpret_cast<HDC>(wParam), &client, brush.Get());
            return 1;
        }
        return DefaultProcedure(message, wParam, lParam);
    }
};

// A child window that paints nothing: what the host draws over it stays.
class SilentChild : public WindowBase {
public:
    SilentChild(HWND parent, RECT bounds) {
        CreateParams params;
        params.className = L"ZeltoFrameTestSilentChild";
        params.style = WS_CHILD | WS_VISIBLE;
        params.parent = parent;
        params.bounds = bounds;
        CreateWindowFor(params);
    }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ERASEBKGND) return 1;
        if (message == WM_PAINT) {
            PAINTSTRUCT paint{};
            ::BeginPaint(Hwnd(), &paint);
            ::EndPaint(Hwnd(), &paint);
            return 0;
        }
        return DefaultProcedure(message, wParam, lParam);
    }
};

// A shared frame written as a viewer would, or with one of its faults.
class TestFrame {
public:
    TestFrame(HWND viewer, int width, int height, std::size_t sectionBytes) : width_(width), height_(height) {
        section_.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            static_cast<DWORD>(sectionBytes),
                                            FrameSectionName(viewer, width, height).c_str()));
        if (section_) view_ = ::MapViewOfFile(section_.Get(), FILE_MAP_WRITE, 0, 0, 0);
        if (!view_) return;
        header_ = static_cast<FrameHeader*>(view_);
        header_->magic = kFrameMagic;
        header_->width = width;
        header_->height = height;
        header_->stride = width * 4;
        if (sectionBytes >= FrameSectionBytes(width, height)) {
            pixels_ = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(view_) + kFramePixelOffset);
        }
    }
    ~TestFrame() {
        if (view_) ::UnmapViewOfFile(view_);
    }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    FrameHeader* Header() { return header_; }
    void Fill(COLORREF colour) {
        if (!pixels_) return;
        const std::uint32_t pixel = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        std::fill(pixels_, pixels_ + static_cast<std::size_t>(width_) * height_, pixel);
    }
    // Numbers the next update, which changed `changed`.
    void Update(const RECT& changed) {
        const LONG next = header_->sequence + 1;
        header_->changed[static_cast<std::uint32_t>(next) % kFrameChangeSlots] = changed;
        header_->sequence = next;
    }

private:
    int width_;
    int height_;
    UniqueHandle section_;
    void* view_ = nullptr;
    FrameHeader* header_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
};

constexpr int kFrameWidth = 64;
constexpr int kFrameHeight = 48;
constexpr RECT kChildBounds{20, 10, 20 + kFrameWidth, 10 + kFrameHeight};

// The child's client area (as big as its window here), sampled at its
// centre, its corners, and the middles of its left and right halves.
POINT At(int x, int y) { return POINT{kChildBounds.left + x, kChildBounds.top + y}; }

class FrameMirror : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunningUnderWine()) GTEST_SKIP() << "the shared frame is drawn under Wine only";
    }
    UiTestScope ui;
};

}  // namespace

TEST_F(FrameMirror, DrawsOnlyAFrameThatMatchesTheViewerAndFitsItsSection) {
    struct Case {
        const char* name;
        std::size_t sectionBytes;
        std::function<void(FrameHeader&)> spoil;
        bool drawn;
    };
    const std::size_t whole = FrameSectionBytes(kFrameWidth, kFrameHeight);
    const std::vector<Case> cases{
        {"a frame as the viewer writes it", whole, [](FrameHeader&) {}, true},
        {"wrong mark", whole, [](FrameHeader& h) { h.magic = 0x12345678; }, false},
        {"width other than the window's", whole, [](FrameHeader& h) { h.width = kFrameWidth - 1; }, false},
        {"rows longer than the width", whole, [](FrameHeader& h) { h.stride = kFrameWidth * 4 + 4; }, false},
        {"section smaller than the frame", kFramePixelOffset + 16, [](FrameHeader&) {}, false},
        {"nothing painted yet", whole, [](FrameHeader& h) { h.sequence = 0; }, false},
    };
    const COLORREF green = RGB(20, 200, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MirrorHost host(nullptr, RECT{40, 40, 240, 140});
        SilentChild viewer(host.Hwnd(), kChildBounds);
        PumpMessages();
        TestFrame frame(viewer.Hwnd(), kFrameWidth, kFrameHeight, c.sectionBytes);
        ASSERT_NE(frame.Header(), nullptr);
        frame.Fill(green);
        frame.Update(RECT{0, 0, kFrameWidth, kFrameHeight});
        c.spoil(*frame.Header());
        ::PostMessageW(host.Hwnd(), FrameUpdatedMessage(), reinterpret_cast<WPARAM>(viewer.Hwnd()), 0);
        PumpUntil([&] { return Near(HostPixel(host.Hwnd(), At(kFrameWidth / 2, kFrameHeight / 2)), green); }, 1500ms);
        for (const POINT p : {At(0, 0), At(kFrameWidth / 2, kFrameHeight / 2), At(kFrameWidth - 1, kFrameHeight - 1)}) {
            const COLORREF seen = HostPixel(host.Hwnd(), p);
            EXPECT_EQ(Near(seen, green), c.drawn) << "at " << p.x << "," << p.y << ": " << Describe(seen);
        }
        // Outside the viewer the host keeps its own background.
        EXPECT_TRUE(Near(HostPixel(host.Hwnd(), POINT{5, 5}), kHostBackground));
    }
}

TEST_F(FrameMirror, RedrawsWhatChangedOrAllWhenItFellBehind) {
    MirrorHost host(nullptr, RECT{40, 40, 240, 140});
    SilentChild viewer(host.Hwnd(), kChildBounds);
    PumpMessages();
    TestFrame frame(viewer.Hwnd(), kFrameWidth, kFrameHeight, FrameSectionBytes(kFrameWidth, kFrameHeight));
    ASSERT_NE(frame.Header(), nullptr);
    const COLORREF red = RGB(220, 30, 30);
    const COLORREF blue = RGB(30, 60, 220);
    const COLORREF yellow = RGB(230, 220, 20);
    const auto left = [&] { return HostPixel(host.Hwnd(), At(kFrameWidth / 4, kFrameHeight / 2)); };
    const auto right = [&] { return HostPixel(host.Hwnd(), At(kFrameWidth * 3 / 4, kFrameHeight / 2)); };
    const auto notice = [&] {
        ::PostMessageW(host.Hwnd(), FrameUpdatedMessage(), reinterpret_cast<WPARAM>(viewer.Hwnd()), 0);
    };

    frame.Fill(red);
    frame.Update(RECT{0, 0, kFrameWidth, kFrameHeight});
    notice();
    ASSERT_TRUE(PumpUntil([&] { return Near(left(), red) && Near(right(), red); }, 1500ms));

    // One update that says only the left half changed: only that is redrawn.
    frame.Fill(blue);
    frame.Update(RECT{0, 0, kFrameWidth / 2, kFrameHeight});
    notice();
    PumpUntil([&] { return Near(left(), blue); }, 1500ms);
    EXPECT_TRUE(Near(left(), blue)) << Describe(left());
    EXPECT_TRUE(Near(right(), red)) << Describe(right());

    // More updates than the header remembers, each naming one pixel: the
    // host cannot know what changed and redraws all.
    frame.Fill(yellow);
    for (LONG i = 0; i < static_cast<LONG>(kFrameChangeSlots) + 1; ++i) frame.Update(RECT{0, 0, 1, 1});
    notice();
    PumpUntil([&] { return Near(right(), yellow); }, 1500ms);
    EXPECT_TRUE(Near(left(), yellow)) << Describe(left());
    EXPECT_TRUE(Near(right(), yellow)) << Describe(right());
}

// ---- our viewer against a real server -----------------------------------------

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[512];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 512);
    return length > 0 && length < 512 ? std::wstring(value, length) : std::wstring();
}

// Asks frame_servers.py, which runs this program, for something on the
// server's screen, and waits for its answer.
bool AskServer(const std::string& request) {
    std::cout << "@" << request << std::endl;
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    std::string line;
    char c = 0;
    DWORD read = 0;
    while (::ReadFile(input, &c, 1, &read, nullptr) && read == 1 && c != '\n') line += c;
    return line.rfind("ok", 0) == 0;
}

// The server's screen in four quadrants of these colours.
bool PaintServerScreen(COLORREF topLeft, COLORREF topRight, COLORREF bottomLeft, COLORREF bottomRight) {
    return AskServer("paint " + Describe(topLeft) + " " + Describe(topRight) + " " + Describe(bottomLeft) + " " +
                     Describe(bottomRight));
}

// The viewer process, closed at the end if it is still there.
class ViewerProcess {
public:
    explicit ViewerProcess(std::wstring commandLine) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
            process_.Reset(info.hProcess);
            ::CloseHandle(info.hThread);
        }
    }
    ~ViewerProcess() {
        if (process_ && ::WaitForSingleObject(process_.Get(), 5000) == WAIT_TIMEOUT) ::TerminateProcess(process_.Get(), 1);
    }
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;
    bool Started() const { return static_cast<bool>(process_); }

private:
    UniqueHandle process_;
};

// The four quadrant centres of the viewer's client area, in host
// coordinates, shown as the colours given.
struct Quadrants {
    COLORREF topLeft, topRight, bottomLeft, bottomRight;
};

std::string ShowsQuadrants(HWND host, HWND viewer, const Quadrants& want) {
    const RECT r = ClientInHost(viewer, host);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 8 || h <= 8) return "the viewer has no client area";
    const struct {
        POINT at;
        COLORREF colour;
    } samples[] = {
        {{r.left + w / 4, r.top + h / 4}, want.topLeft},
        {{r.left + w * 3 / 4, r.top + h / 4}, want.topRight},
        {{r.left + w / 4, r.top + h * 3 / 4}, want.bottomLeft},
        {{r.left + w * 3 / 4, r.top + h * 3 / 4}, want.bottomRight},
    };
    std::string wrong;
    for (const auto& s : samples) {
        const COLORREF seen = HostPixel(host, s.at);
        if (!Near(seen, s.colour)) {
            wrong += " at " + std::to_string(s.at.x) + "," + std::to_string(s.at.y) + ": " + Describe(seen) +
                     " instead of " + Describe(s.colour) + ";";
        }
    }
    return wrong;
}

class TestMainWindow {
public:
    TestMainWindow() {
        static const ATOM registered = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = ::DefWindowProcW;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"ZeltoFrameTestWindow";
            return ::RegisterClassW(&windowClass);
        }();
        window_.Reset(::CreateWindowExW(0, MAKEINTATOM(registered), L"frame test",
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 10, 10, 1000, 640, nullptr,
                                        nullptr, ::GetModuleHandleW(nullptr), nullptr));
        pages = std::make_unique<PageControl>(window_.Get());
        RECT client{};
        ::GetClientRect(window_.Get(), &client);
        ::SetWindowPos(pages->Hwnd(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER);
    }
    ~TestMainWindow() { pages.reset(); }
    HWND Window() const { return window_.Get(); }
    std::unique_ptr<PageControl> pages;

private:
    UniqueWindow window_;
};

}  // namespace

TEST_F(FrameMirror, TabShowsTheRealServersScreenAndFollowsItIntoAnotherHost) {
    const std::wstring server = Environment(L"ZELTO_FRAME_TEST_SERVER");
    const std::wstring password = Environment(L"ZELTO_FRAME_TEST_PASSWORD");
    if (server.empty()) GTEST_SKIP() << "no server: tests/win/frame_servers.py runs this test with one";
    StyleManager::Instance().SetStyle(u"Windows10");
    GdiPlusSession gdiplus;

    const Quadrants first{RGB(0xd0, 0x20, 0x20), RGB(0x20, 0xb0, 0x40), RGB(0x20, 0x40, 0xd0), RGB(0xf0, 0xe0, 0x30)};
    ASSERT_TRUE(PaintServerScreen(first.topLeft, first.topRight, first.bottomLeft, first.bottomRight));

    TestMainWindow window;
    const std::u16string name = u"Frame test";
    // Lossless, so the colours arrive exactly.
    ViewerProcess process(ExecutableFolder() + L"\\..\\..\\vncviewer.exe " + server + L" -password " + password +
                          L" -encoding Zrle -classname " + ToWide(ViewerClassName(name)));
    ASSERT_TRUE(process.Started()) << "build/win/vncviewer.exe did not start";
    TabSheet sheet(ViewerClassName(name), name, *window.pages, ToolbarPlacement::Top);
    const HWND viewer = sheet.ViewerWindow();
    ASSERT_NE(viewer, nullptr) << "the viewer's window was not found";
    sheet.Register();
    const HWND panel = sheet.Panel().Hwnd();

    std::string wrong;
    PumpUntil([&] { return (wrong = ShowsQuadrants(panel, viewer, first)).empty(); }, 20s);
    EXPECT_EQ(wrong, "") << "the host panel does not show the server's screen";
    // Fitted to the 4:3 desktop in a wider panel: beside it, the panel's own red.
    const RECT inPanel = ClientInHost(viewer, panel);
    ASSERT_GT(inPanel.left, 8) << "the viewer was not fitted with bands beside it";
    EXPECT_TRUE(Near(HostPixel(panel, POINT{inPanel.left / 2, (inPanel.top + inPanel.bottom) / 2}), RGB(255, 0, 0)));

    // The server's screen changes: the panel follows.
    const Quadrants second{RGB(0x10, 0x10, 0x10), RGB(0xff, 0xff, 0xff), RGB(0x80, 0x30, 0xa0), RGB(0x30, 0xa0, 0xa0)};
    ASSERT_TRUE(PaintServerScreen(second.topLeft, second.topRight, second.bottomLeft, second.bottomRight));
    PumpUntil([&] { return (wrong = ShowsQuadrants(panel, viewer, second)).empty(); }, 20s);
    EXPECT_EQ(wrong, "") << "the host panel did not follow the server's screen";

    // Handed to another host (as to a card's preview), the viewer tells that
    // one, which draws it at its new size.
    MirrorHost preview(window.Window(), RECT{40, 80, 340, 280});
    sheet.Viewer().HandTo(preview.Hwnd(), Rect{10, 10, 290, 190});
    ASSERT_EQ(::GetAncestor(viewer, GA_PARENT), preview.Hwnd());
    PumpUntil([&] { return (wrong = ShowsQuadrants(preview.Hwnd(), viewer, second)).empty(); }, 20s);
    EXPECT_EQ(wrong, "") << "the second host does not show the viewer's picture";

    sheet.Reattach();
    sheet.Close();
    EXPECT_TRUE(TabSheetList::Instance().IsEmpty());
}

// ---- a scaled picture after partial updates -------------------------------------

namespace {

// What the viewer last told its host through the shared frame.
struct FrameNotice {
    LONG sequence = 0;
    RECT changed{};  // by the last update
};

std::optional<FrameNotice> LastNotice(HWND viewer) {
    RECT client{};
    ::GetClientRect(viewer, &client);
    UniqueHandle section(::OpenFileMappingW(FILE_MAP_READ, FALSE, FrameSectionName(viewer, client.right, client.bottom).c_str()));
    if (!section) return std::nullopt;
    const void* view = ::MapViewOfFile(section.Get(), FILE_MAP_READ, 0, 0, kFramePixelOffset);
    if (!view) return std::nullopt;
    const auto* header = static_cast<const FrameHeader*>(view);
    FrameNotice notice;
    notice.sequence = header->sequence;
    notice.changed = header->changed[static_cast<std::uint32_t>(notice.sequence) % kFrameChangeSlots];
    ::UnmapViewOfFile(view);
    return notice;
}

// The pixels of the host window in `area` (host client coordinates), its
// child windows' places included: what the host drew there.
std::vector<std::uint32_t> HostPixels(HWND host, const RECT& area) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    std::uint32_t* bits = nullptr;
    UniqueBitmap bitmap = CreatePixelBitmap(width, height, &bits);
    MemoryDc memory;
    if (!bitmap || !memory.Get()) return {};
    {
        SelectInDc select(memory.Get(), bitmap.Get());
        HDC dc = ::GetDCEx(host, nullptr, DCX_CACHE);
        ::BitBlt(memory.Get(), 0, 0, width, height, dc, area.left, area.top, SRCCOPY);
        ::ReleaseDC(host, dc);
        ::GdiFlush();
    }
    std::vector<std::uint32_t> pixels(bits, bits + static_cast<std::size_t>(width) * height);
    for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// The viewer's picture in its host once the viewer has published nothing
// new for a second and the host drew all of it.
std::vector<std::uint32_t> SettledPicture(HWND host, HWND viewer) {
    std::optional<FrameNotice> before = LastNotice(viewer);
    for (int round = 0; round < 30; ++round) {
        PumpUntil([] { return false; }, 1000ms);
        const std::optional<FrameNotice> now = LastNotice(viewer);
        if (now && before && now->sequence == before->sequence) break;
        before = now;
    }
    return HostPixels(host, ClientInHost(viewer, host));
}

// Clocks tick on the server for a few seconds, each tick a small update:
// the host's picture after them must be the one a full paint of the same
// frame gives. `partialUpdates` counts the updates smaller than the window.
std::string PartialUpdatesAgainstFullPaint(HWND host, HWND viewer, int& partialUpdates) {
    partialUpdates = 0;
    // The server's clocks: a digital and an analog one, ticking every second.
    if (!AskServer("clocks")) return "the server did not start its clocks";
    RECT client{};
    ::GetClientRect(viewer, &client);
    LONG seen = LastNotice(viewer) ? LastNotice(viewer)->sequence : 0;
    PumpUntil([&] {
        const std::optional<FrameNotice> notice = LastNotice(viewer);
        if (notice && notice->sequence != seen) {
            seen = notice->sequence;
            const RECT& r = notice->changed;
            if (r.right - r.left < client.right || r.bottom - r.top < client.bottom) ++partialUpdates;
        }
        return false;
    }, 6s);
    // They stop where they are; the last updates arrive.
    if (!AskServer("freeze")) return "the server did not stop its clocks";
    const std::vector<std::uint32_t> updated = SettledPicture(host, viewer);

    // The same frame painted whole: the viewer publishes its whole window.
    const std::optional<FrameNotice> last = LastNotice(viewer);
    if (!last) return "the viewer shares no frame";
    ::InvalidateRect(viewer, nullptr, FALSE);
    const bool repainted = PumpUntil([&] {
        const std::optional<FrameNotice> notice = LastNotice(viewer);
        return notice && notice->sequence != last->sequence && notice->changed.left == 0 && notice->changed.top == 0 &&
               notice->changed.right == client.right && notice->changed.bottom == client.bottom;
    }, 10s);
    if (!repainted) return "the viewer did not paint its whole window";
    const std::vector<std::uint32_t> fresh = SettledPicture(host, viewer);
    return Differences(updated, fresh, client.right);
}

}  // namespace

// The picture scaled up in a tab and down in a card-sized host: after a run
// of partial updates (clock hands and a digital clock's seconds) every pixel
// is as one full paint of the same frame draws it.
TEST_F(FrameMirror, AScaledPictureAfterPartialUpdatesEqualsAFullPaint) {
    const std::wstring server = Environment(L"ZELTO_FRAME_TEST_SERVER");
    const std::wstring password = Environment(L"ZELTO_FRAME_TEST_PASSWORD");
    if (server.empty()) GTEST_SKIP() << "no server: tests/win/frame_servers.py runs this test with one";
    StyleManager::Instance().SetStyle(u"Windows10");
    GdiPlusSession gdiplus;
    ASSERT_TRUE(PaintServerScreen(RGB(0x30, 0x60, 0x90), RGB(0xe0, 0xe0, 0xd0), RGB(0x90, 0x30, 0x40), RGB(0x20, 0x80, 0x30)));

    TestMainWindow window;
    const std::u16string name = u"Scaled frame test";
    ViewerProcess process(ExecutableFolder() + L"\\..\\..\\vncviewer.exe " + server + L" -password " + password +
                          L" -encoding Zrle -classname " + ToWide(ViewerClassName(name)));
    ASSERT_TRUE(process.Started()) << "build/win/vncviewer.exe did not start";
    TabSheet sheet(ViewerClassName(name), name, *window.pages, ToolbarPlacement::Top);
    const HWND viewer = sheet.ViewerWindow();
    ASSERT_NE(viewer, nullptr) << "the viewer's window was not found";
    sheet.Register();
    const HWND panel = sheet.Panel().Hwnd();
    ASSERT_TRUE(PumpUntil([&] { return ShowsQuadrants(panel, viewer, {RGB(0x30, 0x60, 0x90), RGB(0xe0, 0xe0, 0xd0),
                                                                         RGB(0x90, 0x30, 0x40), RGB(0x20, 0x80, 0x30)})
                                           .empty(); },
                          20s))
        << "the panel does not show the server's screen";

    // Made for the second round only: over the tab's panel, it would cover
    // part of the first round's picture.
    std::optional<MirrorHost> preview;
    for (const bool inTab : {true, false}) {
        SCOPED_TRACE(inTab ? "scaled up in the tab" : "scaled down in a card-sized host");
        HWND host = panel;
        if (!inTab) {
            preview.emplace(window.Window(), RECT{40, 80, 340, 280});
            sheet.Viewer().HandTo(preview->Hwnd(), Rect{10, 10, 290, 190});
            host = preview->Hwnd();
        }
        RECT client{};
        ::GetClientRect(viewer, &client);
        ASSERT_NE(client.right, 640) << "the picture is not scaled";
        PumpUntil([] { return false; }, 1500ms);
        int partialUpdates = 0;
        EXPECT_EQ(PartialUpdatesAgainstFullPaint(host, viewer, partialUpdates), "");
        EXPECT_GE(partialUpdates, 3) << "too few partial updates to tell";
    }

    sheet.Reattach();
    sheet.Close();
}
