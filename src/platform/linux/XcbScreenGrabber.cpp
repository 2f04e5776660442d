// The screen grab of an X display: one shared-memory picture the server
// writes the changed rows into (MIT-SHM), the change tracking of the DAMAGE
// extension on the root window, and the pointer from XFIXES drawn in the way
// FFmpeg's screen input draws it (premultiplied ARGB over the picture).
//
// It talks xcb rather than Xlib: Xlib ends the whole process when a
// connection breaks (its I/O error handler is one for the process), while a
// dying display must leave the recording free to finish its file.
#include "platform/ScreenGrabber.h"

#include "platform/ConnectionOpening.h"
#include "platform/linux/RowBands.h"

#include <sys/socket.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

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

// A System V segment mapped here and, once attached, by the server.  It is
// marked for removal as soon as both hold it, so that no crash leaves it behind.
class SharedSegment {
public:
    SharedSegment() = default;
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;
    ~SharedSegment() { release(); }

    bool create(std::size_t size) {
        id_ = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id_ < 0)
            return false;
        void* mapped = shmat(id_, nullptr, 0);
        if (mapped == reinterpret_cast<void*>(-1)) {
            shmctl(id_, IPC_RMID, nullptr);
            id_ = -1;
            return false;
        }
        address_ = static_cast<std::uint8_t*>(mapped);
        return true;
    }
    // Both sides hold it now: it goes when the last lets go.
    void markForRemoval() {
        if (id_ >= 0)
            shmctl(id_, IPC_RMID, nullptr);
    }
    void release() {
        if (address_)
            shmdt(address_);
        markForRemoval();
        address_ = nullptr;
        id_ = -1;
    }
    int id() const { return id_; }
    std::uint8_t* address() const { return address_; }

private:
    int id_ = -1;
    std::uint8_t* address_ = nullptr;
};

bool extensionPresent(xcb_connection_t* c, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, extension);
    return data && data->present;
}

// The pixmap format of the root's depth: only 32 bits a pixel is grabbed here.
int bitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    return 0;
}

// Premultiplied ARGB over the picture, as FFmpeg's screen input blends it.
void drawCursor(const std::uint32_t* cursor, const CaptureRegion& cursorArea, const CaptureRegion& grabbed,
                std::uint8_t* pixels, int stride) {
    const int left = std::max(cursorArea.x, grabbed.x);
    const int top = std::max(cursorArea.y, grabbed.y);
    const int right = std::min(cursorArea.x + cursorArea.width, grabbed.x + grabbed.width);
    const int bottom = std::min(cursorArea.y + cursorArea.height, grabbed.y + grabbed.height);
    for (int y = top; y < bottom; ++y) {
        const std::uint32_t* source = cursor + std::size_t(y - cursorArea.y) * cursorArea.width;
        std::uint8_t* target = pixels + std::size_t(y - grabbed.y) * stride;
        for (int x = left; x < right; ++x) {
            const std::uint32_t argb = source[x - cursorArea.x];
            const int alpha = int(argb >> 24);
            if (alpha == 0)
                continue;
            std::uint8_t* pixel = target + std::size_t(x - grabbed.x) * 4;
            for (int channel = 0; channel < 3; ++channel) {
                const int value = int((argb >> (8 * channel)) & 0xff);
                pixel[channel] = std::uint8_t(alpha == 255 ? value
                                                           : value + (pixel[channel] * (255 - alpha) + 127) / 255);
            }
        }
    }
}

bool overlaps(const CaptureRegion& a, const CaptureRegion& b) {
    return a.width > 0 && a.height > 0 && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

class XcbScreenGrabber : public ScreenGrabber {
public:
    XcbScreenGrabber(ConnectionPtr connection, xcb_screen_t* screen, bool sharedMemory)
        : connection_(std::move(connection)), root_(screen->root), screenWidth_(screen->width_in_pixels),
          screenHeight_(screen->height_in_pixels), sharedMemory_(sharedMemory) {}
    ~XcbScreenGrabber() override;

    int screenWidth() const override { return screenWidth_; }
    int screenHeight() const override { return screenHeight_; }
    bool sharesMemory() const override { return sharedMemory_; }
    bool selectArea(const CaptureRegion& area, QByteArray* whyNot) override;
    GrabResult grab(GrabbedPicture* picture) override;
    // The connection's socket is shut, not closed: the descriptor stays ours
    // until the grabber goes, and xcb returns from its wait with an error.
    void breakOff() override { ::shutdown(xcb_get_file_descriptor(connection_.get()), SHUT_RDWR); }

    bool startTracking(QByteArray* whyNot);

private:
    struct Cursor {
        CaptureRegion area;  // on screen; empty when not drawn
        std::uint32_t serial = 0;
        std::vector<std::uint32_t> pixels;
    };
    bool takeDamageNotice();
    bool areaOnScreen() const {
        return area_.x + area_.width <= screenWidth_ && area_.y + area_.height <= screenHeight_;
    }
    std::vector<RowBand> fetchDamage();
    bool fetchCursor(Cursor* cursor);
    GrabResult fetchRows(const std::vector<RowBand>& bands);
    GrabResult copyRows(const std::vector<RowBand>& bands);
    std::uint8_t* pixels() const { return sharedMemory_ ? segment_.address() : copied_.get(); }
    void addCursorRows(const Cursor& cursor, std::vector<RowBand>* bands) const;

    ConnectionPtr connection_;
    xcb_window_t root_;
    int screenWidth_;
    int screenHeight_;
    std::uint8_t damageEventBase_ = 0;
    xcb_damage_damage_t damage_ = XCB_NONE;
    xcb_xfixes_region_t damagedParts_ = XCB_NONE;
    CaptureRegion area_;
    const bool sharedMemory_;
    SharedSegment segment_;
    xcb_shm_seg_t serverSegment_ = XCB_NONE;
    // Where the display has no MIT-SHM: the picture in our own memory.
    std::unique_ptr<std::uint8_t[]> copied_;
    bool firstGrab_ = true;
    Cursor drawn_;  // the pointer as the picture shows it
};

XcbScreenGrabber::~XcbScreenGrabber() {
    xcb_connection_t* c = connection_.get();
    if (serverSegment_ != XCB_NONE)
        xcb_shm_detach(c, serverSegment_);
    if (damage_ != XCB_NONE)
        xcb_damage_destroy(c, damage_);
    if (damagedParts_ != XCB_NONE)
        xcb_xfixes_destroy_region(c, damagedParts_);
    // The server lets go of the segment once it has read the detach.
    Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Change tracking of the whole root window; a notice arrives once the damage
// turns non-empty, so a still screen costs no request to ask.
bool XcbScreenGrabber::startTracking(QByteArray* whyNot) {
    xcb_connection_t* c = connection_.get();
    Reply<xcb_damage_query_version_reply_t> damageVersion(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    Reply<xcb_xfixes_query_version_reply_t> fixesVersion(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    if (!damageVersion || !fixesVersion || fixesVersion->major_version < 2) {
        *whyNot = "the display's DAMAGE or XFIXES extension does not answer";
        return false;
    }
    damageEventBase_ = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
    // The screen's size follows its monitors: one switched off at an edge
    // takes its part of the screen away, and the area with it.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &rootEvents);
    damage_ = xcb_generate_id(c);
    damagedParts_ = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_damage_create_checked(c, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY));
    if (!error)
        error = xcb_request_check(c, xcb_xfixes_create_region_checked(c, damagedParts_, 0, nullptr));
    if (error) {
        std::free(error);
        *whyNot = "the display refused to track changes";
        return false;
    }
    return true;
}

bool XcbScreenGrabber::selectArea(const CaptureRegion& area, QByteArray* whyNot) {
    xcb_connection_t* c = connection_.get();
    if (serverSegment_ != XCB_NONE)
        xcb_shm_detach(c, serverSegment_);
    serverSegment_ = XCB_NONE;
    segment_.release();
    area_ = area;
    firstGrab_ = true;
    if (!sharedMemory_) {
        copied_.reset(new (std::nothrow) std::uint8_t[std::size_t(area.width) * area.height * 4]);
        if (!copied_)
            *whyNot = "no memory for the picture";
        return bool(copied_);
    }
    if (!segment_.create(std::size_t(area.width) * area.height * 4)) {
        *whyNot = "no shared memory segment for the picture";
        return false;
    }
    // A display on another machine cannot reach the segment: it refuses.
    const xcb_shm_seg_t id = xcb_generate_id(c);
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_shm_attach_checked(c, id, std::uint32_t(segment_.id()), 0));
    if (error) {
        std::free(error);
        segment_.release();
        *whyNot = "the display cannot attach shared memory of this process";
        return false;
    }
    serverSegment_ = id;
    segment_.markForRemoval();
    return true;
}

bool XcbScreenGrabber::takeDamageNotice() {
    bool damaged = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == damageEventBase_ + XCB_DAMAGE_NOTIFY) {
            damaged = true;
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (configure->window == root_) {
                screenWidth_ = configure->width;
                screenHeight_ = configure->height;
            }
        }
        std::free(event);
    }
    return damaged;
}

// Empties the damage and returns its rows inside the area.
std::vector<RowBand> XcbScreenGrabber::fetchDamage() {
    xcb_connection_t* c = connection_.get();
    xcb_damage_subtract(c, damage_, XCB_NONE, damagedParts_);
    Reply<xcb_xfixes_fetch_region_reply_t> region(
        xcb_xfixes_fetch_region_reply(c, xcb_xfixes_fetch_region(c, damagedParts_), nullptr));
    std::vector<RowBand> bands;
    if (!region)
        return bands;
    const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(region.get());
    const int count = xcb_xfixes_fetch_region_rectangles_length(region.get());
    for (int i = 0; i < count; ++i) {
        const xcb_rectangle_t& r = rects[i];
        if (r.x >= area_.x + area_.width || r.x + r.width <= area_.x)
            continue;
        bands.push_back({r.y - area_.y, r.y + r.height - area_.y, r.x - area_.x, r.x + r.width - area_.x});
    }
    return bands;
}

bool XcbScreenGrabber::fetchCursor(Cursor* cursor) {
    xcb_connection_t* c = connection_.get();
    Reply<xcb_xfixes_get_cursor_image_reply_t> image(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!image)
        return false;
    cursor->area = {image->width, image->height, image->x - image->xhot, image->y - image->yhot};
    cursor->serial = image->cursor_serial;
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
    cursor->pixels.assign(pixels, pixels + std::size_t(image->width) * image->height);
    return true;
}

void XcbScreenGrabber::addCursorRows(const Cursor& cursor, std::vector<RowBand>* bands) const {
    if (overlaps(cursor.area, area_))
        bands->push_back({cursor.area.y - area_.y, cursor.area.y + cursor.area.height - area_.y,
                          cursor.area.x - area_.x, cursor.area.x + cursor.area.width - area_.x});
}

// One request a band, all sent before the first answer is awaited.
GrabResult XcbScreenGrabber::fetchRows(const std::vector<RowBand>& bands) {
    if (!sharedMemory_)
        return copyRows(bands);
    xcb_connection_t* c = connection_.get();
    const std::uint32_t stride = std::uint32_t(area_.width) * 4;
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    cookies.reserve(bands.size());
    for (const RowBand& band : bands)
        cookies.push_back(xcb_shm_get_image(c, root_, std::int16_t(area_.x), std::int16_t(area_.y + band.top),
                                            std::uint16_t(area_.width), std::uint16_t(band.bottom - band.top),
                                            ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, serverSegment_,
                                            stride * std::uint32_t(band.top)));
    GrabResult result = GrabResult::Changed;
    for (const xcb_shm_get_image_cookie_t& cookie : cookies) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, &error));
        if (error) {
            std::free(error);
            result = GrabResult::Refused;
        } else if (!reply && result == GrabResult::Changed) {
            result = GrabResult::Lost;
        }
    }
    return result;
}

// The same rows through the connection itself, each band's answer copied
// into place.
GrabResult XcbScreenGrabber::copyRows(const std::vector<RowBand>& bands) {
    xcb_connection_t* c = connection_.get();
    const std::size_t stride = std::size_t(area_.width) * 4;
    std::vector<xcb_get_image_cookie_t> cookies;
    cookies.reserve(bands.size());
    for (const RowBand& band : bands)
        cookies.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(area_.x),
                                        std::int16_t(area_.y + band.top), std::uint16_t(area_.width),
                                        std::uint16_t(band.bottom - band.top), ~0u));
    GrabResult result = GrabResult::Changed;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookies[i], &error));
        const std::size_t wanted = stride * std::size_t(bands[i].bottom - bands[i].top);
        if (error) {
            std::free(error);
            result = GrabResult::Refused;
        } else if (!reply || std::size_t(xcb_get_image_data_length(reply.get())) < wanted) {
            if (result == GrabResult::Changed)
                result = GrabResult::Lost;
        } else if (result == GrabResult::Changed) {
            std::memcpy(copied_.get() + stride * std::size_t(bands[i].top), xcb_get_image_data(reply.get()), wanted);
        }
    }
    return result;
}

GrabResult XcbScreenGrabber::grab(GrabbedPicture* picture) {
    if (xcb_connection_has_error(connection_.get()))
        return GrabResult::Lost;
    // Every notice is answered by emptying the damage, the first grab's
    // included: a damage left non-empty would send no further notice.
    const bool damaged = takeDamageNotice() || firstGrab_;
    if (!areaOnScreen()) {
        // Nothing there to grab, and no damage will say when it is back:
        // the first grab after it is whole.
        firstGrab_ = true;
        return GrabResult::Refused;
    }
    std::vector<RowBand> bands;
    if (damaged)
        bands = fetchDamage();
    if (firstGrab_)
        bands.assign(1, RowBand{0, area_.height, 0, area_.width});
    Cursor cursor;
    const bool cursorKnown = fetchCursor(&cursor);
    // A pointer outside the area, before and after, changes nothing here.
    const bool cursorMoved = (cursor.serial != drawn_.serial || cursor.area != drawn_.area) &&
                             (overlaps(cursor.area, area_) || overlaps(drawn_.area, area_));
    bands = mergeBands(std::move(bands), area_.width, area_.height);
    if (bands.empty() && !cursorMoved)
        return xcb_connection_has_error(connection_.get()) ? GrabResult::Lost : GrabResult::Unchanged;
    // The pointer was drawn into the picture: its rows come fresh from the
    // server wherever it was and is, and it is drawn again on top.
    addCursorRows(drawn_, &bands);
    if (cursorKnown)
        addCursorRows(cursor, &bands);
    bands = mergeBands(std::move(bands), area_.width, area_.height);
    if (bands.empty())
        return GrabResult::Unchanged;
    const GrabResult fetched = fetchRows(bands);
    if (fetched != GrabResult::Changed) {
        // What the damage said is spent: the next grab that works is whole.
        firstGrab_ = true;
        return fetched;
    }
    firstGrab_ = false;
    const int stride = area_.width * 4;
    drawn_ = cursorKnown ? std::move(cursor) : Cursor{};
    if (overlaps(drawn_.area, area_))
        drawCursor(drawn_.pixels.data(), drawn_.area, area_, pixels(), stride);
    picture->pixels = pixels();
    picture->stride = stride;
    picture->width = area_.width;
    picture->height = area_.height;
    picture->changed = std::move(bands);
    return GrabResult::Changed;
}

}  // namespace

std::unique_ptr<ScreenGrabber> openScreenGrabber(const QByteArray& displayName, QByteArray* whyNot) {
    int screenNumber = 0;
    ConnectionPtr connection;
    {
        std::lock_guard<std::mutex> guard(connectionOpeningLock());
        connection.reset(xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber));
    }
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c)) {
        *whyNot = "cannot connect to the display";
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        *whyNot = "the display has no such screen";
        return nullptr;
    }
    xcb_screen_t* screen = screens.data;
    if (bitsPerPixel(setup, screen->root_depth) != 32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        *whyNot = "the screen's pixels are not 32-bit little-endian";
        return nullptr;
    }
    // Without MIT-SHM the rows come through the connection: FFmpeg's input
    // would wait for ever there.
    const bool sharedMemory = extensionPresent(c, &xcb_shm_id);
    if (!extensionPresent(c, &xcb_damage_id) || !extensionPresent(c, &xcb_xfixes_id)) {
        *whyNot = "the display lacks DAMAGE or XFIXES";
        return nullptr;
    }
    auto grabber = std::make_unique<XcbScreenGrabber>(std::move(connection), screen, sharedMemory);
    if (!grabber->startTracking(whyNot))
        return nullptr;
    return grabber;
}

}  // namespace tavrisk
