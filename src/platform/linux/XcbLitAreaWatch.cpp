// The lit part of an area from XRandR: a CRTC that shows a mode on at least
// one output lights its rectangle of the root window.  Every RandR notice
// (a CRTC, an output or the screen changed) has the CRTCs read afresh.
//
// It talks xcb for the reason the screen grabber does: a connection that
// breaks must not end the process, and shutting its socket from another
// thread ends a wait on a display that does not answer.
#include "platform/LitAreaWatch.h"

#include "platform/ConnectionOpening.h"
#include "platform/ThreadName.h"

#include <QRegion>

#include <sys/socket.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace tavrisk {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using ConnectionPtr = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// The rectangles of the CRTCs that show something; empty when the display
// does not answer.  All requests go out before the first answer is awaited.
std::vector<QRect> litCrtcs(xcb_connection_t* c, xcb_window_t root) {
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, root), nullptr));
    if (!resources)
        return {};
    const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
    std::vector<xcb_randr_get_crtc_info_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_randr_get_crtc_info(c, crtcs[i], resources->config_timestamp));
    std::vector<QRect> lit;
    for (const xcb_randr_get_crtc_info_cookie_t& cookie : cookies) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(c, cookie, &error));
        std::free(error);  // a CRTC changed meanwhile: the notice of it comes next
        if (crtc && crtc->mode != XCB_NONE && crtc->num_outputs > 0 && crtc->width > 0 && crtc->height > 0)
            lit.emplace_back(crtc->x, crtc->y, crtc->width, crtc->height);
    }
    return lit;
}

// Monitors may overlap (mirrored outputs): a pixel counts once.
long long coveredPixels(const QRect& area, const std::vector<QRect>& lit) {
    QRegion covered;
    for (const QRect& crtc : lit)
        covered += crtc.intersected(area);
    long long pixels = 0;
    for (const QRect& part : covered)
        pixels += static_cast<long long>(part.width()) * part.height();
    return pixels;
}

class XcbLitAreaWatch : public LitAreaWatch {
public:
    XcbLitAreaWatch(ConnectionPtr connection, xcb_window_t root, const QRect& area)
        : connection_(std::move(connection)), root_(root), area_(area) {}
    ~XcbLitAreaWatch() override {
        // The wait returns with an error, whatever the display does.
        ::shutdown(xcb_get_file_descriptor(connection_.get()), SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
    }

    long long litPixelsAtStart() const override { return atStart_; }
    long long litPixels() const override { return now_; }
    const char* whyNot() const override { return whyNot_; }
    bool onScreen() const override { return onScreen_; }

    bool start(QByteArray* whyNot) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            *whyNot = "no thread to watch the monitors";
            return false;
        }
        return true;
    }

private:
    void run() {
        nameCurrentThread("lit-area");
        xcb_connection_t* c = connection_.get();
        if (!selectNotices())
            return;
        measure();
        atStart_ = now_.load();
        while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
            // One reading for a burst of notices (a layout change sends several).
            do
                std::free(event);
            while ((event = xcb_poll_for_event(c)));
            measure();
        }
    }

    bool selectNotices() {
        xcb_connection_t* c = connection_.get();
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
        Reply<xcb_randr_query_version_reply_t> version(
            extension && extension->present
                ? xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr)
                : nullptr);
        // GetScreenResourcesCurrent came with 1.3.
        if (!version || (version->major_version == 1 && version->minor_version < 3)) {
            whyNot_.store("the display has no RandR 1.3");
            return false;
        }
        xcb_randr_select_input(c, root_,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
        xcb_flush(c);
        return true;
    }

    void measure() {
        xcb_connection_t* c = connection_.get();
        const xcb_get_geometry_cookie_t size = xcb_get_geometry(c, root_);
        const std::vector<QRect> lit = litCrtcs(c, root_);
        Reply<xcb_get_geometry_reply_t> screen(xcb_get_geometry_reply(c, size, nullptr));
        // A display that stopped answering keeps the last reading.
        if (!screen || xcb_connection_has_error(c))
            return;
        onScreen_ = QRect(0, 0, screen->width, screen->height).contains(area_);
        now_ = coveredPixels(area_, lit);
    }

    ConnectionPtr connection_;
    const xcb_window_t root_;
    const QRect area_;
    std::atomic<long long> atStart_{-1};
    std::atomic<long long> now_{-1};
    std::atomic<const char*> whyNot_{nullptr};
    std::atomic<bool> onScreen_{true};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<LitAreaWatch> watchLitArea(const QByteArray& displayName, const QRect& area, QByteArray* whyNot) {
    int screenNumber = 0;
    ConnectionPtr connection;
    {
        std::lock_guard<std::mutex> guard(connectionOpeningLock());
        connection.reset(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber));
    }
    if (xcb_connection_has_error(connection.get())) {
        *whyNot = "cannot connect to the display";
        return nullptr;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        *whyNot = "the display has no such screen";
        return nullptr;
    }
    auto watch = std::make_unique<XcbLitAreaWatch>(std::move(connection), screens.data->root, area);
    if (!watch->start(whyNot))
        return nullptr;
    return watch;
}

}  // namespace tavrisk
