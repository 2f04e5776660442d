// The window under the pointer on a real X server: a scene of real windows
// (nested, overlapping, unmapped, input-only, our own) and the pointer moved
// over each part of it.
#include "TestServices.h"
#include "platform/WindowUnderCursor.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace tavrisk {
namespace {

// Each test gets its own 800 x 600 X display and a second Xlib connection, dpy_, through which the
// scene is built. The code under test reaches the display only by its name, so it sees the scene
// as another client would.
class Scene : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = std::make_unique<test::XDisplay>(800, 600);
        dpy_ = XOpenDisplay(display_->name().toLocal8Bit().constData());
        ASSERT_NE(dpy_, nullptr);
        root_ = DefaultRootWindow(dpy_);
    }
    // TearDown runs even when the ASSERT in SetUp failed and left dpy_ null, hence the check
    // before closing.
    void TearDown() override {
        if (dpy_)
            XCloseDisplay(dpy_);
    }

    // Creates a window with a black border and a white background. It is mapped unless map is
    // false. XSync makes the server hold the window before the pointer is moved or the finder
    // asks.
    Window window(Window parent, int x, int y, int w, int h, int border = 0, bool map = true) {
        const Window win = XCreateSimpleWindow(dpy_, parent, x, y, w, h, border, 0, 0xffffff);
        if (map)
            XMapWindow(dpy_, win);
        XSync(dpy_, False);
        return win;
    }
    // An InputOnly window has no border and draws nothing, yet once mapped it sits in the stacking
    // order above what was created before it.
    Window inputOnly(int x, int y, int w, int h) {
        XSetWindowAttributes none{};
        const Window win =
            XCreateWindow(dpy_, root_, x, y, w, h, 0, 0, InputOnly, CopyFromParent, 0, &none);
        XMapWindow(dpy_, win);
        XSync(dpy_, False);
        return win;
    }
    // The pointer is warped to root coordinates x, y and synced, so the server has already moved
    // it when windowUnderCursor opens its own connection by display name.
    std::optional<WindowHit> at(int x, int y, const std::vector<NativeWindow>& skip = {}) {
        XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, x, y);
        XSync(dpy_, False);
        return windowUnderCursor(skip, display_->name().toLocal8Bit());
    }

    std::unique_ptr<test::XDisplay> display_;
    Display* dpy_ = nullptr;
    Window root_ = 0;
};

TEST_F(Scene, FindsTheDeepestShownWindowThroughOurOwn) {
    const Window a = window(root_, 100, 100, 300, 200);
    const Window child = window(a, 50, 40, 100, 60, 2);  // 104 x 64 with its border
    // The grandchild's origin lies past the child's 2-pixel border: 150 + 2 + 10 = 162 and 140 + 2
    // + 10 = 152, as the rect in the third case expects.
    const Window grandchild = window(child, 10, 10, 20, 20);
    const Window b = window(root_, 350, 250, 200, 150);  // above a, overlapping its corner
    // Created after a and over a's corner, but never mapped, so the pointer at 120,120 must still
    // find a.
    const Window hiddenAbove = window(root_, 90, 90, 50, 50, 0, false);
    inputOnly(380, 120, 60, 60);
    // Our own tool window inside a frame, as a window manager would wrap it.
    const Window frame = window(root_, 500, 50, 220, 120);
    // The frame spans 500..720 x 50..170 and own spans 505..715 x 70..165 in root coordinates, so
    // 600,100 falls on both.
    const Window own = window(frame, 5, 20, 210, 95);
    const Window beneathOwn = window(root_, 0, 0, 50, 50);
    // Created last, the overlay covers the whole desktop and is the topmost window at every point.
    const Window ownOverlay = window(root_, 0, 0, 800, 600);
    XLowerWindow(dpy_, beneathOwn);
    XSync(dpy_, False);

    const QRect desktop(0, 0, 800, 600);
    struct Case {
        const char* what;
        QPoint pointer;
        std::vector<NativeWindow> skip;
        Window expected;
        QRect rect;
    };
    // Only own and the overlay are listed. The frame itself is not, yet the "looked through" case
    // expects the root at 600,100, so the frame that holds a skipped window is passed over as
    // well.
    const std::vector<NativeWindow> ours{own, ownOverlay};
    const std::vector<Case> cases = {
        {"a top-level", {110, 110}, ours, a, {100, 100, 300, 200}},
        {"a child, border included", {151, 141}, ours, child, {150, 140, 104, 64}},
        {"a grandchild inside the border", {165, 155}, ours, grandchild, {162, 152, 20, 20}},
        {"the upper of two overlapping", {360, 260}, ours, b, {350, 250, 200, 150}},
        {"not the unmapped one above", {120, 120}, ours, a, {100, 100, 300, 200}},
        {"not the input-only one above", {390, 130}, ours, a, {100, 100, 300, 200}},
        {"our frame looked through", {600, 100}, ours, 0, desktop},
        {"what lies under our overlay", {10, 10}, ours, beneathOwn, {0, 0, 50, 50}},
        {"our overlay when not skipped", {10, 10}, {}, ownOverlay, desktop},
        {"our window when not skipped", {600, 100}, {own}, ownOverlay, desktop},
    };
    (void)hiddenAbove;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<WindowHit> hit = at(c.pointer.x(), c.pointer.y(), c.skip);
        ASSERT_TRUE(hit.has_value());
        // An expected window of 0 in the table stands for root_, whose rect is the whole desktop.
        EXPECT_EQ(hit->window, c.expected ? c.expected : root_);
        EXPECT_EQ(hit->rect, c.rect);
        EXPECT_EQ(hit->pointer, c.pointer);
    }
}

// The finder is opened before any window exists and is asked twice. Each answer must follow the
// server's current windows, not those it saw first.
TEST_F(Scene, AFinderKeepsAnsweringAsWindowsComeAndGo) {
    const std::unique_ptr<WindowFinder> finder = openWindowFinder(display_->name().toLocal8Bit());
    ASSERT_NE(finder, nullptr);
    const Window a = window(root_, 100, 100, 100, 100);
    XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, 150, 150);
    XSync(dpy_, False);
    EXPECT_EQ(finder->find({})->window, a);
    XDestroyWindow(dpy_, a);
    XSync(dpy_, False);
    // After a is destroyed the same finder answers with the root, which shows that the destroyed
    // window is not reported again.
    EXPECT_EQ(finder->find({})->window, root_);
}

TEST(WindowUnderCursor, NoDisplayGivesNone) {
    EXPECT_FALSE(windowUnderCursor({}, ":not-a-display").has_value());  // no display number is taken
}

}  // namespace
}  // namespace tavrisk
