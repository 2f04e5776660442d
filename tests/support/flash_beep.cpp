// The player of the sound-to-picture checks (bench/avsync, engine_av_sync_test):
// a window that turns white for two frames at the instant the sound server
// plays the first sample of a beep, once every period.
//
// A media player paces its picture by its own estimate of the sound device's
// delay, and whatever that estimate misses shows up in a recording as an
// offset the recorder never made.  Here the flash is drawn when the server
// says the beep starts playing (the stream's latency, interpolated), so a
// recording's offset is the recorder's own, give or take a millisecond.
//
// Usage: flash_beep X Y WIDTH HEIGHT [PERIOD_MS]   (runs until killed)
// PERIOD_MS, 1000 unless given, is a multiple of 5.  "ready" on standard
// output says the window is up and the sound plays.
#include <pulse/error.h>
#include <pulse/simple.h>
#include <xcb/xcb.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <time.h>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kChunkFrames = kRate / 200;  // 5 ms; a whole number of them in a second
constexpr int kBeepFrames = kRate / 10;    // 100 ms
constexpr std::int64_t kFlashNs = 2'000'000'000 / 30;  // two frames at 30 fps

std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void sleepUntil(std::int64_t ns) {
    const timespec at{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
}

// Instants at which a beep starts playing, from the sound thread to the
// picture thread.
class FlashTimes {
public:
    void post(std::int64_t ns) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            times_.push_back(ns);
        }
        ready_.notify_one();
    }
    std::int64_t next() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !times_.empty(); });
        const std::int64_t ns = times_.front();
        times_.pop_front();
        return ns;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::int64_t> times_;
};

void fail(const char* what, int error) {
    std::fprintf(stderr, "flash_beep: %s: %s\n", what, error ? pa_strerror(error) : "failed");
    std::exit(1);
}

// Writes silence and a 1 kHz beep from the start of every period, and posts
// when each beep's first sample plays.
void playSound(FlashTimes& flashes, std::int64_t periodFrames) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, kChannels};
    const std::uint32_t bytesPerChunk = kChunkFrames * kChannels * sizeof(std::int16_t);
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = 20 * bytesPerChunk;  // 100 ms queued: no gap when this thread is late
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = bytesPerChunk;
    attr.fragsize = std::uint32_t(-1);
    int error = 0;
    pa_simple* stream =
        pa_simple_new(nullptr, "flash-beep", PA_STREAM_PLAYBACK, nullptr, "beep", &format, nullptr, &attr, &error);
    if (!stream)
        fail("sound server", error);
    std::vector<std::int16_t> chunk(kChunkFrames * kChannels);
    for (std::int64_t frame = 0;; frame += kChunkFrames) {
        for (int i = 0; i < kChunkFrames; ++i) {
            const std::int64_t n = frame + i;
            const std::int64_t sincePeriod = n % periodFrames;
            const bool beeping = sincePeriod < kBeepFrames;
            const double value = beeping ? 0.5 * std::sin(2 * M_PI * 1000.0 * double(sincePeriod) / kRate) : 0.0;
            chunk[i * kChannels] = chunk[i * kChannels + 1] = std::int16_t(std::lround(value * 32767));
        }
        if (pa_simple_write(stream, chunk.data(), bytesPerChunk, &error) < 0)
            fail("write", error);
        if (frame == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
        if (frame % periodFrames != 0)
            continue;
        // Everything written plays out after the latency; the beep began
        // one chunk before the end of it.
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        if (latency == pa_usec_t(-1))
            fail("latency", error);
        flashes.post(monotonicNs() + std::int64_t(latency) * 1000 - std::int64_t(kChunkFrames) * 1'000'000'000 / kRate);
    }
}

struct Window {
    xcb_connection_t* connection;
    xcb_window_t id;
    xcb_gcontext_t white, black;
    xcb_rectangle_t area;
};

Window openWindow(int x, int y, int width, int height) {
    Window w{};
    w.connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(w.connection))
        fail("X display", 0);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(w.connection)).data;
    w.id = xcb_generate_id(w.connection);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(w.connection, XCB_COPY_FROM_PARENT, w.id, screen->root, std::int16_t(x), std::int16_t(y),
                      std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const char name[] = "flash-beep";
    xcb_change_property(w.connection, XCB_PROP_MODE_REPLACE, w.id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof name - 1, name);
    w.white = xcb_generate_id(w.connection);
    xcb_create_gc(w.connection, w.white, w.id, XCB_GC_FOREGROUND, &screen->white_pixel);
    w.black = xcb_generate_id(w.connection);
    xcb_create_gc(w.connection, w.black, w.id, XCB_GC_FOREGROUND, &screen->black_pixel);
    w.area = {0, 0, std::uint16_t(width), std::uint16_t(height)};
    xcb_map_window(w.connection, w.id);
    xcb_flush(w.connection);
    return w;
}

// Fills the window and returns once the server has drawn it.
void paint(const Window& w, xcb_gcontext_t colour) {
    xcb_poly_fill_rectangle(w.connection, w.id, colour, 1, &w.area);
    std::free(xcb_get_input_focus_reply(w.connection, xcb_get_input_focus(w.connection), nullptr));
}

}  // namespace

int main(int argc, char** argv) {
    const int periodMs = argc == 6 ? std::atoi(argv[5]) : 1000;
    if ((argc != 5 && argc != 6) || periodMs < 200 || periodMs % 5 != 0) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT [PERIOD_MS, a multiple of 5]\n", argv[0]);
        return 2;
    }
    const Window window = openWindow(std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    paint(window, window.black);
    FlashTimes flashes;
    const std::int64_t periodFrames = std::int64_t(periodMs) * kRate / 1000;
    std::thread sound([&flashes, periodFrames] { playSound(flashes, periodFrames); });
    // The process ends by being killed, sound thread and all: this loop never
    // returns, so neither thread is ever left to be joined.
    for (;;) {
        const std::int64_t at = flashes.next();
        sleepUntil(at);
        paint(window, window.white);
        sleepUntil(at + kFlashNs);
        paint(window, window.black);
    }
}
