// The title-bar buttons' hover and press as the pointer moves, presses,
// leaves and loses the capture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/TitleBarLayout.h"

namespace {

using B = TitleBarButton;
using E = PointerEvent;

// One pointer event and what must follow it. The defaults stand for the common outcome, no click
// and a repaint, so the scripts spell out only what differs.
struct Action {
    E event;
    B under;
    const char* looks;  // menu, minimise, maximise, close: '.' normal, 'h' hover, 'p' pressed
    B clicked = B::None;
    // In the scripts this is false exactly where the looks equal those of the step before, or the
    // all-normal start.
    bool repaint = true;
};

struct Script {
    const char* name;
    std::vector<Action> actions;
};

// Puts the four looks into one string whose positions follow the order of the list below: a
// pressed maximise button alone reads "..p.".
std::string Looks(const TitleButtonsState& state) {
    std::string looks;
    for (B button : {B::Menu, B::Minimize, B::Maximize, B::Close}) {
        switch (LookOf(state, button)) {
            case TitleButtonLook::Normal: looks += '.'; break;
            case TitleButtonLook::Hover: looks += 'h'; break;
            case TitleButtonLook::Pressed: looks += 'p'; break;
        }
    }
    return looks;
}

// Steps build on each other, so their order matters. In the lost-capture script the menu goes from
// 'p' to 'h' although nothing is given as under the pointer, and the later release on it clicks
// nothing because the press has already ended. In the third script the press outlives Leave:
// minimise lights up only with the release, which is no click since the press began on the menu.
const Script kScripts[] = {
    {"hover follows the pointer and goes when it leaves",
     {{E::Move, B::Close, "...h"},
      {E::Move, B::Close, "...h", B::None, false},
      {E::Move, B::Minimize, ".h.."},
      {E::Move, B::None, "...."},
      {E::Move, B::Menu, "h..."},
      {E::Leave, B::None, "...."}}},
    {"a press and release on the same button clicks it",
     {{E::Move, B::Maximize, "..h."}, {E::Down, B::Maximize, "..p."}, {E::Up, B::Maximize, "..h.", B::Maximize}}},
    {"the pressed look goes when the pointer leaves the button, and no other button lights meanwhile",
     {{E::Down, B::Menu, "p..."},
      {E::Move, B::None, "...."},
      {E::Move, B::Minimize, "....", B::None, false},
      {E::Leave, B::None, "....", B::None, false},
      {E::Up, B::Minimize, ".h.."}}},
    {"coming back onto the pressed button presses it again and a release there clicks",
     {{E::Down, B::Close, "...p"},
      {E::Move, B::None, "...."},
      {E::Move, B::Close, "...p"},
      {E::Up, B::Close, "...h", B::Close}}},
    {"a lost capture ends the press without a click",
     {{E::Down, B::Menu, "p..."}, {E::CaptureLost, B::None, "h..."}, {E::Up, B::Menu, "h...", B::None, false}}},
    {"a press beside the buttons presses nothing",
     {{E::Down, B::None, "....", B::None, false}, {E::Up, B::Close, "...h"}}},
};

}  // namespace

TEST(TitleButtons, HoverPressAndLeaveFollowThePointer) {
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.name);
        TitleButtonsState state;
        for (std::size_t i = 0; i < script.actions.size(); ++i) {
            const Action& action = script.actions[i];
            // Adds the zero-based step to the script's name in a failure message.
            SCOPED_TRACE(i);
            const TitleButtonsStep step = StepTitleButtons(state, action.event, action.under);
            EXPECT_EQ(Looks(step.next), action.looks);
            EXPECT_EQ(step.clicked, action.clicked);
            EXPECT_EQ(step.repaint, action.repaint);
            // The step function hands its new state back in next. Without this line each event
            // would start from an untouched state and no press could reach its release.
            state = step.next;
        }
    }
}

TEST(TitleButtons, OnlyAPressOnAButtonTakesTheCaptureAndItsReleaseGivesItBack) {
    const TitleButtonsStep onButton = StepTitleButtons({}, E::Down, B::Minimize);
    EXPECT_TRUE(onButton.takeCapture);
    // The release comes with nothing under the pointer: giving the capture back depends on the
    // earlier press, not on where the pointer ends up.
    EXPECT_TRUE(StepTitleButtons(onButton.next, E::Up, B::None).releaseCapture);
    const TitleButtonsStep beside = StepTitleButtons({}, E::Down, B::None);
    EXPECT_FALSE(beside.takeCapture);
    // A press that took no capture must not lead to giving one back.
    EXPECT_FALSE(StepTitleButtons(beside.next, E::Up, B::None).releaseCapture);
}
