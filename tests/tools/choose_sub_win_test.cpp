// The window picker and the scroll tip on a real X display: what a click
// picks, what Esc does, and where the tip goes.
#include "ShiftedClock.h"
#include "TestServices.h"
#include "tools/ChooseSubWin.h"
#include "tools/UserTips.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace tavrisk {
namespace {

using test::spin;
using test::spinUntil;

// What the picker reported through onlyScrollWin: the native window it chose and that window's
// rectangle.
struct Pick {
    NativeWindow window;
    QRect rect;
};

// One X display and one QApplication are shared by the whole suite. Each test gets a fresh
// frameless target window covering x 200..499 and y 150..349, so the point 350,250 lies inside it.
class Picker : public ::testing::Test {
protected:
    // The display is exported and the platform set to xcb before the QApplication is built,
    // because Qt reads them at construction. argc and argv are static because QApplication keeps
    // referring to them for its whole life.
    static void SetUpTestSuite() {
        display = new test::XDisplay(1024, 768);
        display->exportToEnvironment();
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "tools_choose_sub_win_test";
        static char* argv[] = {name, nullptr};
        application = new QApplication(argc, argv);
    }
    // The application is deleted first, while the display it is connected to still exists.
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
        delete display;
        display = nullptr;
    }

    void SetUp() override {
        target = std::make_unique<QWidget>();
        target->setWindowFlags(Qt::FramelessWindowHint);
        target->setGeometry(200, 150, 300, 200);
        target->show();
        ASSERT_TRUE(spinUntil([&] { return target->isVisible(); }, 5000));
        spin(300);
    }

    // An ASSERT inside this void helper only returns from the helper, not from the test. The spin
    // afterwards lets the application handle the events the command caused.
    static void xdotool(const QStringList& args) {
        ASSERT_EQ(test::runProgram("xdotool", args), 0);
        spin(300);
    }

    // Opens a picker and notes what it reports.
    QPointer<ChooseSubWin> open() {
        // The picker is created unowned and deletes itself after a click or Esc, so callers hold
        // it through a QPointer that turns null then. Each report overwrites picked.
        auto* picker = new ChooseSubWin;
        QObject::connect(picker, &ChooseSubWin::onlyScrollWin,
                         [this](NativeWindow window, QRect rect) { picked = Pick{window, rect}; });
        spin(500);
        return picker;
    }

    static inline test::XDisplay* display = nullptr;
    static inline QApplication* application = nullptr;
    std::unique_ptr<QWidget> target;
    std::optional<Pick> picked;
};

TEST_F(Picker, ClickOnAWindowPicksItAndTheWindowFrameGoes) {
    // The pointer starts away from the target, so the move after opening is a real move the picker
    // sees.
    xdotool({"mousemove", "10", "10"});
    QPointer<ChooseSubWin> picker = open();
    xdotool({"mousemove", "350", "250"});
    EXPECT_EQ(picker->hoveredWindow(), NativeWindow(target->winId()));
    xdotool({"click", "1"});
    ASSERT_TRUE(spinUntil([&] { return picker.isNull(); }, 5000)) << "the picker deletes itself";
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->window, NativeWindow(target->winId()));
    EXPECT_EQ(picked->rect, QRect(200, 150, 300, 200));
}

TEST_F(Picker, ClickBeforeAnyMovePicksNoWindowAndTheNullRectangle) {
    // The pointer is already over the target when the picker opens and no move follows, so the
    // click reports window 0 and QRect(0,0,0,0), which is null because its width and height are
    // zero.
    xdotool({"mousemove", "350", "250"});
    QPointer<ChooseSubWin> picker = open();
    xdotool({"click", "1"});
    ASSERT_TRUE(spinUntil([&] { return picker.isNull(); }, 5000));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->window, 0u);
    EXPECT_EQ(picked->rect, QRect(0, 0, 0, 0));
    EXPECT_TRUE(picked->rect.isNull());
}

TEST_F(Picker, EscClosesWithoutAPickAndOtherButtonsDoNothing) {
    QPointer<ChooseSubWin> picker = open();
    xdotool({"mousemove", "350", "250"});
    xdotool({"click", "3"});
    EXPECT_FALSE(picker.isNull());
    EXPECT_FALSE(picked.has_value());
    // Focus is given to the picker so the Escape key that xdotool sends reaches it.
    picker->activateWindow();
    picker->setFocus();
    spin(300);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(spinUntil([&] { return picker.isNull(); }, 5000));
    EXPECT_FALSE(picked.has_value());
}

TEST(TipBand, BottomOfTheScreenHoldingTheCentreElseThePrimary) {
    const std::vector<QRect> screens = {
        QRect(0, 0, 1920, 1040),     // primary, task bar below
        QRect(1920, 0, 1280, 1024),  // right of it
        QRect(0, 1080, 1920, 1080),  // below it
    };
    struct {
        QPoint centre;
        QRect band;
    } rows[] = {
        {{500, 500}, QRect(0, 980, 1920, 60)},
        {{2000, 10}, QRect(1920, 964, 1280, 60)},
        {{100, 1500}, QRect(0, 2100, 1920, 60)},
        {{5000, 5000}, QRect(0, 980, 1920, 60)},  // on no screen: the primary's
    };
    // Each band is 60 high at the bottom of the screen holding the centre. For example, (2000,10)
    // lies on the screen at y 0 with height 1024, so the band's y is 1024 - 60 = 964. A centre on
    // no screen gets the first listed screen's band.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.centre.x() << "," << row.centre.y());
        EXPECT_EQ(tipBand(row.centre, screens), row.band);
    }
    EXPECT_EQ(tipBand({10, 10}, {QRect(0, 0, 800, 600)}), QRect(0, 540, 800, 60));
}

}  // namespace
}  // namespace tavrisk
