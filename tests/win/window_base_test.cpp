// The one window thunk of both programs (common/WindowBase.h): an exception
// thrown by a window's handler is shown and stays inside the procedure.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "UiTestSupport.h"
#include "common/AppError.h"
#include "common/WindowBase.h"

namespace {

constexpr UINT kThrow = WM_APP + 1;  // the handler throws
constexpr UINT kCount = WM_APP + 2;  // the handler counts and answers 42

class ThrowingWindow final : public WindowBase {
public:
    explicit ThrowingWindow(std::function<void()> thrower) : thrower_(std::move(thrower)) {
        CreateParams params;
        params.className = L"ZeltoThrowingTestWindow";
        params.style = WS_OVERLAPPEDWINDOW;
        params.bounds = {0, 0, 200, 100};
        CreateWindowFor(params);
    }
    int counted = 0;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kThrow) thrower_();
        if (message == kCount) {
            ++counted;
            return 42;
        }
        return DefaultProcedure(message, wParam, lParam);
    }

private:
    std::function<void()> thrower_;
};

struct ThrowCase {
    const char* name;
    std::function<void()> thrower;
    std::u16string shown;
};

const ThrowCase kThrowCases[] = {
    {"AppError", [] { throw AppError(u"The session could not be saved."); }, u"The session could not be saved."},
    {"std::exception", [] { throw std::runtime_error("the handler failed"); }, u"the handler failed"},
    {"not an exception class", [] { throw 7; }, u""},
};

}  // namespace

TEST(WindowBase, AnExceptionInAHandlerIsShownAndDoesNotLeaveTheWindowProcedure) {
    for (const ThrowCase& c : kThrowCases) {
        SCOPED_TRACE(c.name);
        UiTestScope ui;
        ThrowingWindow window(c.thrower);
        ASSERT_NE(window.Hwnd(), nullptr);

        // Sent: the call returns the safe answer instead of unwinding into
        // the system's dispatcher.
        LRESULT answer = -1;
        EXPECT_NO_THROW(answer = ::SendMessageW(window.Hwnd(), kThrow, 0, 0));
        EXPECT_EQ(answer, 0);
        ASSERT_EQ(ui.shownErrors.size(), 1u);
        EXPECT_EQ(ui.shownErrors[0], c.shown);

        // Posted: dispatched from a message loop, the same.
        ::PostMessageW(window.Hwnd(), kThrow, 0, 0);
        EXPECT_NO_THROW(PumpMessages());
        ASSERT_EQ(ui.shownErrors.size(), 2u);
        EXPECT_EQ(ui.shownErrors[1], c.shown);

        // The window and its object live on and handle the next message.
        EXPECT_TRUE(::IsWindow(window.Hwnd()));
        EXPECT_EQ(WindowBase::FromHwnd(window.Hwnd()), &window);
        EXPECT_EQ(::SendMessageW(window.Hwnd(), kCount, 0, 0), 42);
        EXPECT_EQ(window.counted, 1);
    }
}

TEST(WindowBase, TheObjectIsForgottenWhenItsWindowIsDestroyed) {
    UiTestScope ui;
    ThrowingWindow window([] {});
    const HWND hwnd = window.Hwnd();
    ASSERT_EQ(WindowBase::FromHwnd(hwnd), &window);
    ::DestroyWindow(hwnd);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(window.Hwnd(), nullptr);  // WM_NCDESTROY let the handle go
    EXPECT_TRUE(ui.shownErrors.empty());
}
