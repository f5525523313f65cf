/*
 * Replays viewer sessions against viewer::RemoteResize, the rule deciding when the server is asked
 * to give its desktop the window's size. Due is called when the window has settled and returns the
 * size to ask for, or nothing; OnAnswer takes the server's status and returns a message for the
 * user, or nothing. The object remembers earlier requests and refusals, so the order of the calls
 * is part of what is tested.
 */
#include <gtest/gtest.h>

#include <vector>

#include "vncviewer/RemoteResize.h"

using viewer::DesktopSize;

namespace {

// One step of a session: the window settled (answer -1) or the server
// answered a request (answer = its status).
struct Step {
    // Both sizes are read only in a step where the window settled; in an answer step they merely
    // show the situation.
    DesktopSize window;
    DesktopSize desktop;
    // Negative marks a settled window. Otherwise it is the status passed to OnAnswer, 0 for
    // success and another value for a refusal.
    int answer = -1;
    std::optional<DesktopSize> asks;        // for a settled window
    std::optional<std::string> says = {};   // for an answer
};

}  // namespace

// The tolerance is two pixels a side: 642x478 against 640x480 asks nothing, 643x480 does. Where
// the server gives 1000x704 for 1000x700, the four pixels exceed it, so it is the remembered
// request that keeps the viewer quiet.
TEST(RemoteResize, AsksOnceForEachNewWindowSizeAndStopsAfterARefusal) {
    const struct {
        const char* name;
        bool wanted;
        bool serverCan;
        std::vector<Step> steps;
    } cases[] = {
        {"off by default: never", false, true, {{{800, 600}, {640, 480}, -1, std::nullopt}}},
        {"a server without ExtendedDesktopSize: never", true, false, {{{800, 600}, {640, 480}, -1, std::nullopt}}},
        {"the window's size, once", true, true,
         {{{800, 600}, {640, 480}, -1, DesktopSize{800, 600}},
          {{800, 600}, {640, 480}, -1, std::nullopt},            // still waiting for the server
          {{800, 600}, {800, 600}, 0, std::nullopt, std::nullopt},
          {{800, 600}, {800, 600}, -1, std::nullopt}}},          // it has that size
        {"already the desktop's size, or within two pixels", true, true,
         {{{640, 480}, {640, 480}, -1, std::nullopt}, {{642, 478}, {640, 480}, -1, std::nullopt},
          {{643, 480}, {640, 480}, -1, DesktopSize{643, 480}}}},
        {"a host refitting a pixel off starts no loop", true, true,
         {{{801, 600}, {640, 480}, -1, DesktopSize{801, 600}},
          {{801, 600}, {801, 600}, 0, std::nullopt, std::nullopt},
          {{800, 600}, {801, 600}, -1, std::nullopt},
          {{801, 601}, {800, 600}, -1, std::nullopt}}},
        {"each new size while the window is resized again", true, true,
         {{{800, 600}, {640, 480}, -1, DesktopSize{800, 600}},
          {{1024, 700}, {800, 600}, -1, DesktopSize{1024, 700}},
          {{800, 600}, {1024, 700}, -1, DesktopSize{800, 600}}}},
        {"the server gives another size: not asked again", true, true,
         {{{1000, 700}, {640, 480}, -1, DesktopSize{1000, 700}},
          {{1000, 700}, {1000, 704}, 0, std::nullopt, std::nullopt},
          {{1000, 700}, {1000, 704}, -1, std::nullopt}}},
        {"a refusal is said once, and nothing is asked after it", true, true,
         {{{800, 600}, {640, 480}, -1, DesktopSize{800, 600}},
          {{800, 600}, {640, 480}, 1, std::nullopt,
           std::string("The server does not allow this viewer to resize its desktop.")},
          {{800, 600}, {640, 480}, 1, std::nullopt, std::nullopt},
          {{900, 600}, {640, 480}, -1, std::nullopt},
          {{900, 600}, {640, 480}, 3, std::nullopt, std::nullopt}}},
        {"an empty window (minimised): never", true, true, {{{0, 0}, {640, 480}, -1, std::nullopt}}},
    };
    for (const auto& c : cases) {
        // A new object for each case, but one for all its steps, because later steps depend on
        // what the earlier ones left behind.
        viewer::RemoteResize resize;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            if (step.answer < 0) {
                EXPECT_EQ(resize.Due(c.wanted, c.serverCan, step.window, step.desktop), step.asks) << c.name << ", step " << i;
            } else {
                EXPECT_EQ(resize.OnAnswer(step.answer), step.says) << c.name << ", step " << i;
            }
        }
    }
}

TEST(RemoteResize, ResetForgetsARefusal) {
    viewer::RemoteResize resize;
    ASSERT_TRUE(resize.Due(true, true, {800, 600}, {640, 480}));
    ASSERT_TRUE(resize.OnAnswer(2));
    // The width differs from the refused request, so the silence comes from the refusal and not
    // from a repeated size.
    EXPECT_FALSE(resize.Due(true, true, {900, 600}, {640, 480}));
    resize.Reset();
    // Same arguments as before Reset, so the changed result can come only from the forgotten
    // refusal.
    EXPECT_EQ(resize.Due(true, true, {900, 600}, {640, 480}), (DesktopSize{900, 600}));
}
