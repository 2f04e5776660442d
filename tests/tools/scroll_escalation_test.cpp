// The escalation of automatic scrolling as a table: what each check that saw
// no change does in each phase, and the whole run of a window that ignores
// every way of scrolling.
#include "tools/ScrollEscalation.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrisk {
namespace {

using P = ScrollPhase;
using S = ScrollPush;

struct Row {
    P phase;
    int counter;
    S push;
    bool centre;
    P nextPhase;
    int nextCounter;
    bool bottom;
};

TEST(ScrollEscalation, UnchangedCheckByPhaseAndCounter) {
    const Row rows[] = {
        {P::Messages, 0, S::PageDownMessage, false, P::Messages, 1, false},
        {P::Messages, 1, S::PageDownMessage, false, P::Messages, 2, false},
        {P::Messages, 2, S::None, false, P::Keystrokes, 1, false},
        {P::Messages, 7, S::None, false, P::Keystrokes, 1, false},
        {P::Keystrokes, 0, S::PageDownKey, false, P::Keystrokes, 1, false},
        {P::Keystrokes, 1, S::PageDownKey, false, P::Keystrokes, 2, false},
        {P::Keystrokes, 2, S::None, true, P::Wheel, 1, false},
        {P::Keystrokes, 5, S::None, true, P::Wheel, 1, false},
        {P::Wheel, 0, S::None, false, P::Wheel, 1, false},
        {P::Wheel, 3, S::None, false, P::Wheel, 4, false},
        {P::Wheel, 4, S::None, false, P::Wheel, 1, true},
        {P::Wheel, 9, S::None, false, P::Wheel, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "phase " << int(row.phase) << " counter " << row.counter);
        const UnchangedCheck d = decideUnchangedCheck(row.phase, row.counter);
        EXPECT_EQ(d.push, row.push);
        EXPECT_EQ(d.centreCursor, row.centre);
        EXPECT_EQ(d.phase, row.nextPhase);
        EXPECT_EQ(d.counter, row.nextCounter);
        EXPECT_EQ(d.bottomFound, row.bottom);
    }
}

TEST(ScrollEscalation, StepPushByPhase) {
    EXPECT_EQ(stepPush(P::Messages), S::LineDownMessage);
    EXPECT_EQ(stepPush(P::Keystrokes), S::LineDownKey);
    EXPECT_EQ(stepPush(P::Wheel), S::WheelNotchDown);
}

// A window that ignores everything: two page-down messages, the switch to
// keystrokes, one page-down keystroke, the switch to the wheel, three counting
// checks and the stop, at the ninth unchanged check.
TEST(ScrollEscalation, IgnoredWindowEndsAtTheNinthUnchangedCheck) {
    P phase = P::Messages;
    int counter = 0;
    std::vector<S> pushes;
    int checks = 0;
    for (;;) {
        ++checks;
        ASSERT_LE(checks, 20);
        const UnchangedCheck d = decideUnchangedCheck(phase, counter);
        if (d.push != S::None)
            pushes.push_back(d.push);
        phase = d.phase;
        counter = d.counter;
        if (d.bottomFound)
            break;
    }
    EXPECT_EQ(checks, 9);
    EXPECT_EQ(pushes, (std::vector<S>{S::PageDownMessage, S::PageDownMessage, S::PageDownKey}));
    EXPECT_EQ(counter, 1);  // what the next run starts counting from
}

TEST(ScrollEscalation, CentreAndInteriorOfInclusiveRectangles) {
    struct {
        QRect rect;
        QPoint centre;
        QRect interior;
    } rows[] = {
        {QRect(QPoint(0, 0), QPoint(99, 49)), {50, 25}, QRect(2, 2, 96, 46)},
        {QRect(QPoint(10, 20), QPoint(10, 20)), {10, 20}, QRect(12, 22, -3, -3)},
        {QRect(QPoint(-100, -50), QPoint(-1, -1)), {-50, -25}, QRect(-98, -48, 96, 46)},
        {QRect(QPoint(5, 7), QPoint(104, 206)), {55, 107}, QRect(7, 9, 96, 196)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rect.x() << "," << row.rect.y());
        EXPECT_EQ(scrollCentre(row.rect), row.centre);
        EXPECT_EQ(scrollInterior(row.rect), row.interior);
    }
}

}  // namespace
}  // namespace tavrisk
