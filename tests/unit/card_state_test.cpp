#include <gtest/gtest.h>

#include "dashboard/CardLayout.h"

namespace {

SessionSettings Session(bool repeater, bool encryption, bool viewOnly) {
    SessionSettings s;
    s.host = u"host:5901";
    s.repeater = u"repeater:5500";
    s.useRepeater = repeater;
    s.useEncryption = encryption;
    s.viewOnly = viewOnly;
    return s;
}

}  // namespace

TEST(CardState, RefreshLeavesExactlyOneOfEachPair) {
    for (bool encryption : {false, true}) {
        for (bool viewOnly : {false, true}) {
            CardState state;
            RefreshView(state, Session(false, encryption, viewOnly));
            EXPECT_NE(state.encryption, state.unencrypted);
            EXPECT_EQ(state.encryption, encryption);
            EXPECT_NE(state.full, state.viewOnly);
            EXPECT_EQ(state.viewOnly, viewOnly);
            EXPECT_TRUE(state.offline);  // a new card is offline until its first result
            EXPECT_FALSE(state.online);
        }
    }
    EXPECT_EQ(HostLineOf(Session(true, false, false)), u"repeater:5500");
    EXPECT_EQ(HostLineOf(Session(false, false, false)), u"host:5901");
}

TEST(CardState, PreviewHidesTheCardAndIgnoresPollResults) {
    const SessionSettings settings = Session(false, true, false);
    CardState state;
    RefreshView(state, settings);
    SetOnline(state, true);
    ShowPreview(state);
    CardState expected;
    expected = CardState{false, false, false, false, false, false, false, false, false, false, true, true, true};
    EXPECT_EQ(state, expected);

    SetOnline(state, true);  // no status picture on top of the preview
    EXPECT_FALSE(state.online || state.offline);

    HidePreview(state, settings);
    EXPECT_FALSE(state.inPreview);
    EXPECT_TRUE(state.remove && state.settings && state.name && state.host);
    EXPECT_TRUE(state.encryption && !state.unencrypted);
    EXPECT_FALSE(state.online || state.offline);  // until the next poll result
    SetOnline(state, false);
    EXPECT_TRUE(state.offline && !state.online);
}

TEST(CardState, HitTestAndActions) {
    CardState normal;
    RefreshView(normal, Session(false, false, false));
    CardState preview = normal;
    ShowPreview(preview);
    CardState open = normal;
    SetSessionOpen(open, true);
    const struct {
        const CardState* state;
        Point point;
        CardPart part;
        CardAction action;
    } cases[] = {
        {&normal, {100, 30}, CardPart::Name, CardAction::Open},
        {&normal, {100, 100}, CardPart::Host, CardAction::Open},
        {&normal, {250, 100}, CardPart::Background, CardAction::Open},
        {&normal, {260, 15}, CardPart::Remove, CardAction::Remove},
        {&normal, {260, 170}, CardPart::Settings, CardAction::Settings},
        {&normal, {10, 10}, CardPart::Status, CardAction::None},
        {&normal, {10, 170}, CardPart::Encryption, CardAction::None},
        {&normal, {146, 170}, CardPart::Input, CardAction::None},
        {&normal, {1, 1}, CardPart::None, CardAction::None},      // the frame's margin
        {&preview, {260, 15}, CardPart::Background, CardAction::Open},
        // The preview is a picture of the session: a click enters its tab.
        {&preview, {100, 80}, CardPart::Preview, CardAction::Open},
        {&preview, {100, 10}, CardPart::PreviewName, CardAction::Open},
        {&open, {70, 170}, CardPart::OpenMark, CardAction::Open},
        {&normal, {70, 170}, CardPart::Background, CardAction::Open},
    };
    for (const auto& c : cases) {
        const CardPart part = HitTestCard(*c.state, c.point);
        EXPECT_EQ(part, c.part) << c.point.x << "," << c.point.y;
        EXPECT_EQ(ActionOf(part), c.action) << c.point.x << "," << c.point.y;
    }
    // Every part lies inside the card's panel.
    const Rect panel = CardPartRect(CardPart::Background);
    for (CardPart part : {CardPart::Name, CardPart::Host, CardPart::Status, CardPart::Remove, CardPart::Settings,
                          CardPart::Encryption, CardPart::Input, CardPart::Preview, CardPart::PreviewName,
                          CardPart::OpenMark}) {
        const Rect r = CardPartRect(part);
        EXPECT_TRUE(r.left >= panel.left && r.top >= panel.top && r.right <= panel.right && r.bottom <= panel.bottom);
    }
}

TEST(CardState, HintsSayWhatAPartMeansOrGiveTheWholeNameAndAddress) {
    CardState plain;
    RefreshView(plain, Session(false, false, false));
    CardState guarded;
    RefreshView(guarded, Session(false, true, true));
    CardState preview = plain;
    ShowPreview(preview);
    const struct {
        const CardState* state;
        CardPart part;
        std::u16string hint;
    } cases[] = {
        {&plain, CardPart::Remove, u"Remove card"},
        {&plain, CardPart::Settings, u"Settings"},
        {&plain, CardPart::OpenMark, u"The session is open in its tab"},
        {&plain, CardPart::Encryption, u"Unencrypted"},
        {&guarded, CardPart::Encryption, u"Encryption selected"},
        {&plain, CardPart::Input, u"Input allowed"},
        {&guarded, CardPart::Input, u"ViewOnly"},
        {&plain, CardPart::Name, u"Office PC\nhost:5901"},
        {&plain, CardPart::Host, u"Office PC\nhost:5901"},
        {&plain, CardPart::Background, u"Office PC\nhost:5901"},
        {&preview, CardPart::Background, u"Office PC"},  // the preview shows the address no more
        {&plain, CardPart::Status, u"No answer since 10:42"},  // what the alive checks say
        {&preview, CardPart::Preview, u""},
        {&plain, CardPart::None, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardHint(c.part, *c.state, u"Office PC", u"host:5901", u"No answer since 10:42"), c.hint)
            << static_cast<int>(c.part);
    }
}

TEST(CardState, TheOpenMarkShowsWhileTheSessionRunsInItsTabAndNotInPreview) {
    const SessionSettings settings = Session(false, false, false);
    CardState state;
    RefreshView(state, settings);
    SetSessionOpen(state, true);
    EXPECT_TRUE(state.openMark);
    ShowPreview(state);  // the viewer itself shows in the card
    EXPECT_FALSE(state.openMark);
    SetSessionOpen(state, true);
    EXPECT_FALSE(state.openMark);
    HidePreview(state, settings);
    SetSessionOpen(state, true);  // back in its tab
    EXPECT_TRUE(state.openMark);
    // The mark never overlaps the pictures beside it.
    const Rect mark = CardPartRect(CardPart::OpenMark);
    for (CardPart neighbour : {CardPart::Encryption, CardPart::Input, CardPart::Settings, CardPart::Host}) {
        const Rect other = CardPartRect(neighbour);
        EXPECT_TRUE(mark.right <= other.left || other.right <= mark.left || mark.bottom <= other.top ||
                    other.bottom <= mark.top)
            << static_cast<int>(neighbour);
    }
    SetSessionOpen(state, false);
    EXPECT_FALSE(state.openMark);
}
