// The primary-screen reset as a plan over the displays' positions.
#include "tools/PrimaryScreenReset.h"

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

// Builds a display whose position could be read, named "OUT" followed by its index, so that every
// case below can state its layout as bare coordinates.
AttachedDisplay at(int index, int x, int y) {
    return {index, QString("OUT%1").arg(index), QPoint(x, y)};
}

// A display whose position is unknown; the last case expects such a display to get no entry in the
// planned positions and to be left out of the choice of the leftmost.
AttachedDisplay unreadable(int index) {
    return {index, QString("OUT%1").arg(index), std::nullopt};
}

// Each case gives the displays as found, the index expected to become primary (-1 when the primary
// stays), the position planned for every readable display, and the indices whose y was corrected.
// For "secondary left of primary", display 1 at x -1920 is leftmost, so every display moves right
// by 1920: display 0 goes from (0,0) to (1920,0) and display 1 to (0,0).
TEST(PrimaryScreenReset, Layouts) {
    struct Case {
        const char* layout;
        std::vector<AttachedDisplay> displays;
        int newPrimary;
        std::map<int, QPoint> positions;
        std::vector<int> corrected;
    };
    const Case cases[] = {
        {"single screen", {at(0, 0, 0)}, -1, {{0, {0, 0}}}, {}},
        {"secondary left of primary", {at(0, 0, 0), at(1, -1920, 0)}, 1,
         {{0, {1920, 0}}, {1, {0, 0}}}, {}},
        {"third screen further left wins", {at(0, 0, 0), at(1, -1920, 0), at(2, -3840, 0)}, 2,
         {{0, {3840, 0}}, {1, {1920, 0}}, {2, {0, 0}}}, {}},
        {"left and lower: old primary clamped to y 0", {at(0, 0, 0), at(1, -1920, 200)}, 1,
         {{0, {1920, 0}}, {1, {0, 0}}}, {}},
        {"first of equal x wins", {at(0, 0, 0), at(1, -1920, 0), at(2, -1920, 1080)}, 1,
         {{0, {1920, 0}}, {1, {0, 0}}, {2, {0, 1080}}}, {}},
        {"screen above: folded to y 0", {at(0, 0, 0), at(1, 0, -1080)}, -1,
         {{0, {0, 0}}, {1, {0, 0}}}, {1}},
        {"right and above", {at(0, 0, 0), at(1, 1920, -300)}, -1, {{0, {0, 0}}, {1, {1920, 0}}}, {1}},
        {"right of primary: nothing", {at(0, 0, 0), at(1, 1920, 0)}, -1, {{0, {0, 0}}, {1, {1920, 0}}}, {}},
        {"unreadable display left alone", {at(0, 0, 0), unreadable(1), at(2, -1280, 0)}, 2,
         {{0, {1280, 0}}, {2, {0, 0}}}, {}},
    };
    for (const Case& c : cases) {
        // In "left and lower", the old primary is expected at y 0 and is not listed among the
        // corrections. In "screen above", display 1 is folded to (0,0), onto display 0, and only
        // that fold is listed.
        const PrimaryScreenChanges changes = resetPrimaryScreen(c.displays);
        EXPECT_EQ(changes.newPrimary, c.newPrimary) << c.layout;
        EXPECT_EQ(changes.positions, c.positions) << c.layout;
        std::vector<int> corrected;
        for (const DisplayCorrection& fix : changes.corrections)
            corrected.push_back(fix.index);
        EXPECT_EQ(corrected, c.corrected) << c.layout;
        // A plan counts as a change exactly when it names a new primary or holds at least one
        // correction; this is what decides below whether the layout is applied at all.
        EXPECT_EQ(changes.changesAnything(), c.newPrimary >= 0 || !c.corrected.empty()) << c.layout;
    }
}

// A correction keeps both ends: (500,-768) becomes (500,0), so x is never touched and only the
// negative y is lifted to 0.
TEST(PrimaryScreenReset, CorrectionRemembersWhereTheDisplayWas) {
    const PrimaryScreenChanges changes = resetPrimaryScreen({at(0, 0, 0), at(1, 500, -768)});
    ASSERT_EQ(changes.corrections.size(), 1u);
    EXPECT_EQ(changes.corrections[0].from, QPoint(500, -768));
    EXPECT_EQ(changes.corrections[0].to, QPoint(500, 0));
}

// A layout that records what it was asked to do.
class RecordedLayout : public DisplayLayout {
public:
    explicit RecordedLayout(std::vector<AttachedDisplay> displays) : displays_(std::move(displays)) {}
    std::vector<AttachedDisplay> attachedDisplays() override { return displays_; }
    // Counts the calls and stores the last primary and positions given; it always reports success,
    // so the tests below see only whether apply was called and with what.
    bool apply(int primaryIndex, const std::map<int, QPoint>& positions) override {
        ++applied;
        primary = primaryIndex;
        placed = positions;
        return true;
    }
    int applied = 0;
    // Starts at -2, a value that no plan uses, because -1 already means that the primary stays.
    int primary = -2;
    std::map<int, QPoint> placed;

private:
    std::vector<AttachedDisplay> displays_;
};

// A layout with nothing to move still makes the reset return true, but apply is never called. The
// layout with a display left of the primary is applied once, with the plan's new primary and
// positions.
TEST(PrimaryScreenReset, AppliesOnlyWhenSomethingChanges) {
    RecordedLayout tidy({at(0, 0, 0), at(1, 1920, 0)});
    EXPECT_TRUE(resetPrimaryScreen(tidy));
    EXPECT_EQ(tidy.applied, 0);

    RecordedLayout leftOfPrimary({at(0, 0, 0), at(1, -1920, 0)});
    EXPECT_TRUE(resetPrimaryScreen(leftOfPrimary));
    EXPECT_EQ(leftOfPrimary.applied, 1);
    EXPECT_EQ(leftOfPrimary.primary, 1);
    EXPECT_EQ(leftOfPrimary.placed, (std::map<int, QPoint>{{0, {1920, 0}}, {1, {0, 0}}}));
}

}  // namespace
}  // namespace tavrisk
