/*
 * Receives one screen-cast video node over PipeWire. connect() starts a PipeWire thread loop,
 * joins the remote through the given descriptor and links an input stream to the node; from then
 * on all callbacks run on that loop's thread. The callbacks write into a heap State: onFormat
 * records the agreed size and layout, onProcess copies the newest buffer into a shared picture,
 * and errors, removal of the node or disconnection set a lost flag. The reader waits on State's
 * mutex and condition variable in waitForFormat and nextPicture, so the two threads meet only
 * under that lock.
 */
#include "platform/linux/PipeWireStream.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <linux/dma-buf.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace tavrisk {
namespace {

// pw_init must precede every other PipeWire call; call_once runs it once per process, even when
// several streams connect from different threads.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// Translates the negotiated SPA format into the reader's layout. It returns false for anything
// outside the eight formats offered in formatOffer, and onFormat treats that as a lost stream.
bool layoutOf(spa_video_format format, CastPixelLayout* layout) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx: *layout = CastPixelLayout::BGRx; return true;
    case SPA_VIDEO_FORMAT_BGRA: *layout = CastPixelLayout::BGRA; return true;
    case SPA_VIDEO_FORMAT_RGBx: *layout = CastPixelLayout::RGBx; return true;
    case SPA_VIDEO_FORMAT_RGBA: *layout = CastPixelLayout::RGBA; return true;
    case SPA_VIDEO_FORMAT_xRGB: *layout = CastPixelLayout::xRGB; return true;
    case SPA_VIDEO_FORMAT_ARGB: *layout = CastPixelLayout::ARGB; return true;
    case SPA_VIDEO_FORMAT_xBGR: *layout = CastPixelLayout::xBGR; return true;
    case SPA_VIDEO_FORMAT_ABGR: *layout = CastPixelLayout::ABGR; return true;
    default: return false;
    }
}

// A DMA-BUF that the stream did not map: mapped here for one copy, with the
// kernel told when the CPU reads it.
class MappedDmaBuf {
public:
    // If mmap fails, address_ stays null, data() returns null and the destructor does nothing, so
    // take() drops that picture.
    MappedDmaBuf(int fd, std::size_t length) : fd_(fd), length_(length) {
        void* address = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        if (address == MAP_FAILED)
            return;
        address_ = static_cast<const std::uint8_t*>(address);
        // START with READ brackets the CPU access so the kernel can make device writes visible
        // before the copy; the matching END is sent in the destructor, before munmap.
        dma_buf_sync sync{DMA_BUF_SYNC_START | DMA_BUF_SYNC_READ};
        ioctl(fd_, DMA_BUF_IOCTL_SYNC, &sync);
    }
    ~MappedDmaBuf() {
        if (!address_)
            return;
        dma_buf_sync sync{DMA_BUF_SYNC_END | DMA_BUF_SYNC_READ};
        ioctl(fd_, DMA_BUF_IOCTL_SYNC, &sync);
        munmap(const_cast<std::uint8_t*>(address_), length_);
    }
    // A copy would send the end sync and unmap the same address a second time.
    MappedDmaBuf(const MappedDmaBuf&) = delete;
    MappedDmaBuf& operator=(const MappedDmaBuf&) = delete;
    const std::uint8_t* data() const { return address_; }

private:
    int fd_;
    std::size_t length_;
    const std::uint8_t* address_ = nullptr;
};

}  // namespace

// Held on the heap so its address stays fixed. Every listener is registered with &State as its
// data pointer, and the spa_hook members must outlive those registrations.
struct PipeWireStream::State {
    // Node the stream targets; onGlobalRemove compares each removed global against it.
    unsigned node = 0;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook registryListener{};
    spa_hook streamListener{};

    // Shared between PipeWire's thread and the reader.
    std::mutex mutex;
    // Notified on every change below: format agreed, stream lost or fresh picture.
    std::condition_variable changed;
    bool formatAgreed = false;
    // Nothing clears it once set, so nextPicture reports Lost on every later call.
    bool lost = false;
    int width = 0;
    int height = 0;
    CastPixelLayout layout = CastPixelLayout::BGRx;
    CastPicture latest;
    // Set by take() and cleared when nextPicture hands the picture out, so each picture is
    // returned at most once. A newer take() replaces latest before the older one is read.
    bool fresh = false;

    // Wakes every waiter, so a blocked waitForFormat or nextPicture returns early instead of
    // running out its timeout.
    void markLost() {
        std::lock_guard<std::mutex> lock(mutex);
        lost = true;
        changed.notify_all();
    }
    void onFormat(const spa_pod* param);
    void onProcess();
    void take(const spa_buffer* buffer);
};

namespace {

// Only an error on the core object itself, the connection, ends the stream; errors on other
// proxies are ignored.
void onCoreError(void* data, uint32_t id, int /*seq*/, int /*res*/, const char* /*message*/) {
    if (id == PW_ID_CORE)
        static_cast<PipeWireStream::State*>(data)->markLost();
}

// The registry reports every removed global; only the removal of the cast's own node marks the
// stream lost.
void onGlobalRemove(void* data, uint32_t id) {
    auto* state = static_cast<PipeWireStream::State*>(data);
    if (id == state->node)
        state->markLost();
}

// With PW_STREAM_FLAG_DONT_RECONNECT an unconnected stream does not come back, so UNCONNECTED is
// as final as ERROR.
void onStateChanged(void* data, pw_stream_state /*old*/, pw_stream_state state, const char* /*error*/) {
    if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED)
        static_cast<PipeWireStream::State*>(data)->markLost();
}

// A null param arrives when the format is cleared; only a real Format is parsed.
void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
    if (id == SPA_PARAM_Format && param)
        static_cast<PipeWireStream::State*>(data)->onFormat(param);
}

void onProcess(void* data) { static_cast<PipeWireStream::State*>(data)->onProcess(); }

// version tells PipeWire which members the table has; members left unset stay null.
const pw_core_events kCoreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = onCoreError;
    return events;
}();

const pw_registry_events kRegistryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global_remove = onGlobalRemove;
    return events;
}();

const pw_stream_events kStreamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = onStateChanged;
    events.param_changed = onParamChanged;
    events.process = onProcess;
    return events;
}();

// What this side accepts: packed 32-bit pictures of any size and rate.
const spa_pod* formatOffer(spa_pod_builder* builder) {
    // 1920x1080 at 30/1 is only the preferred default. The producer may choose any size from 1x1
    // to 16384x16384 and any rate from 0/1 up to 1000/1.
    spa_rectangle defaultSize = SPA_RECTANGLE(1920, 1080);
    spa_rectangle minSize = SPA_RECTANGLE(1, 1);
    spa_rectangle maxSize = SPA_RECTANGLE(16384, 16384);
    spa_fraction defaultRate = SPA_FRACTION(30, 1);
    spa_fraction minRate = SPA_FRACTION(0, 1);
    spa_fraction maxRate = SPA_FRACTION(1000, 1);
    spa_pod_frame frame;
    spa_pod_builder_push_object(builder, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(builder, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), 0);
    spa_pod_builder_add(builder, SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), 0);
    // The count 9 covers the default, BGRx, followed by the eight choices, which are the same
    // formats layoutOf accepts.
    spa_pod_builder_add(builder, SPA_FORMAT_VIDEO_format,
                        SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx,
                                               SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA,
                                               SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR,
                                               SPA_VIDEO_FORMAT_ABGR),
                        0);
    spa_pod_builder_add(builder, SPA_FORMAT_VIDEO_size,
                        SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &minSize, &maxSize), 0);
    spa_pod_builder_add(builder, SPA_FORMAT_VIDEO_framerate,
                        SPA_POD_CHOICE_RANGE_Fraction(&defaultRate, &minRate, &maxRate), 0);
    // The pod lives in the builder's buffer and is valid only while that buffer is; connect hands
    // it to pw_stream_connect while its 1024 bytes are still in scope.
    return static_cast<const spa_pod*>(spa_pod_builder_pop(builder, &frame));
}

}  // namespace

// Runs on PipeWire's thread when negotiation settles. A format that cannot be parsed or is not
// listed marks the stream lost, rather than storing a layout the copy would misread.
void PipeWireStream::State::onFormat(const spa_pod* param) {
    spa_video_info_raw info{};
    CastPixelLayout agreed;
    if (spa_format_video_raw_parse(param, &info) < 0 || !layoutOf(info.format, &agreed)) {
        markLost();
        return;
    }
    {
        // Size, layout and the agreed flag change together under the lock, so a reader never sees
        // a new width with an old layout.
        std::lock_guard<std::mutex> lock(mutex);
        width = int(info.size.width);
        height = int(info.size.height);
        layout = agreed;
        formatAgreed = true;
        changed.notify_all();
    }
    // Shared memory of any kind, and DMA-BUFs where the producer offers them.
    std::uint8_t bytes[256];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
    // Each SPA_DATA_* value is a bit position, so this flags choice accepts all three memory types
    // at once.
    const int dataTypes = (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_DmaBuf);
    const spa_pod* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int(dataTypes)));
    // Sent back from inside param_changed, on the loop thread, to complete negotiation after the
    // format.
    pw_stream_update_params(stream, &buffers, 1);
}

// Only the newest picture matters; older queued buffers go straight back.
void PipeWireStream::State::onProcess() {
    // For example, with buffers A, B and C waiting, A is requeued when B is dequeued and B when C
    // is, and only C is copied. A slow reader therefore skips frames instead of building a
    // backlog.
    pw_buffer* newest = nullptr;
    while (pw_buffer* next = pw_stream_dequeue_buffer(stream)) {
        if (newest)
            pw_stream_queue_buffer(stream, newest);
        newest = next;
    }
    if (!newest)
        return;
    take(newest->buffer);
    // Requeued only after the copy, because take() reads the producer's memory in place.
    pw_stream_queue_buffer(stream, newest);
}

// Copies plane 0 of the buffer into a new heap block and publishes it as latest. An empty,
// corrupted or too-short chunk, or a zero size, is dropped and leaves the previous picture in
// place.
void PipeWireStream::State::take(const spa_buffer* buffer) {
    if (buffer->n_datas < 1)
        return;
    const spa_data& data = buffer->datas[0];
    if (!data.chunk || data.chunk->size == 0 || (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
        return;
    int w, h;
    {
        // Copied once under the lock, so the size checked below is the size copied.
        std::lock_guard<std::mutex> lock(mutex);
        w = width;
        h = height;
    }
    // A zero stride means packed rows of four bytes per pixel. For example, width 1920 gives
    // stride 7680, and at height 1080 bytes is 8294400.
    const int stride = data.chunk->stride > 0 ? data.chunk->stride : w * 4;
    const std::size_t bytes = std::size_t(stride) * h;
    // The whole picture must fit between the chunk's offset and maxsize, or memcpy would read past
    // the buffer's end.
    if (w <= 0 || h <= 0 || std::size_t(data.chunk->offset) + bytes > data.maxsize)
        return;
    std::unique_ptr<MappedDmaBuf> mapped;
    const std::uint8_t* source = static_cast<const std::uint8_t*>(data.data);
    // data.data is null when the stream did not map the buffer. Only DMA-BUFs are then mapped
    // here; other unmapped types are skipped.
    if (!source && data.type == SPA_DATA_DmaBuf) {
        // The mapping covers mapoffset + maxsize from the descriptor's start, and source then
        // advances by mapoffset so the chunk offset applies as it would to a stream-mapped buffer.
        mapped = std::make_unique<MappedDmaBuf>(int(data.fd), std::size_t(data.mapoffset) + data.maxsize);
        source = mapped->data() ? mapped->data() + data.mapoffset : nullptr;
    }
    if (!source)
        return;
    // nothrow new yields null instead of throwing, so a picture too large to allocate only loses
    // the frame; the array deleter matches new[].
    std::shared_ptr<std::uint8_t> copy(new (std::nothrow) std::uint8_t[bytes], std::default_delete<std::uint8_t[]>());
    if (!copy)
        return;
    std::memcpy(copy.get(), source + data.chunk->offset, bytes);
    // The lock is taken only after the copy, so the reader is held up by the swap alone.
    std::lock_guard<std::mutex> lock(mutex);
    latest = CastPicture{std::move(copy), w, h, stride, layout};
    fresh = true;
    changed.notify_all();
}

PipeWireStream::PipeWireStream() : state_(std::make_unique<State>()) {}

// Hands remoteFd to PipeWire and connects an input stream to node. On failure, the returning
// unique_ptr destroys the partly built object, and its destructor releases whatever was created.
std::unique_ptr<PipeWireStream> PipeWireStream::connect(int remoteFd, unsigned node, QString* error) {
    initialiseOnce();
    std::unique_ptr<PipeWireStream> result(new PipeWireStream);
    State& s = *result->state_;
    s.node = node;
    s.loop = pw_thread_loop_new("pipewire-cast", nullptr);
    // context is null whenever loop is, so the one check below covers both.
    s.context = s.loop ? pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0) : nullptr;
    if (!s.context || pw_thread_loop_start(s.loop) < 0) {
        // Nothing has taken the descriptor yet, so it is closed here.
        close(remoteFd);
        *error = QStringLiteral("PipeWire loop could not start");
        return nullptr;
    }
    // The loop thread is already running, so every PipeWire call up to the unlock must hold the
    // loop lock.
    pw_thread_loop_lock(s.loop);
    s.core = pw_context_connect_fd(s.context, remoteFd, nullptr, 0);
    if (!s.core) {
        pw_thread_loop_unlock(s.loop);
        *error = QStringLiteral("PipeWire remote refused the connection");
        return nullptr;
    }
    pw_core_add_listener(s.core, &s.coreListener, &kCoreEvents, &s);
    // Without a registry only node-removal detection is lost; the stream still connects.
    s.registry = pw_core_get_registry(s.core, PW_VERSION_REGISTRY, 0);
    if (s.registry)
        pw_registry_add_listener(s.registry, &s.registryListener, &kRegistryEvents, &s);
    s.stream = pw_stream_new(s.core, "tavrisk-screen",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    int connected = -1;
    if (s.stream) {
        pw_stream_add_listener(s.stream, &s.streamListener, &kStreamEvents, &s);
        std::uint8_t bytes[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(bytes, sizeof bytes);
        const spa_pod* params[] = {formatOffer(&builder)};
        // AUTOCONNECT links to the given node. MAP_BUFFERS asks PipeWire to map buffers so
        // data.data is set, and DONT_RECONNECT makes a dropped link final, reported through
        // onStateChanged.
        connected = pw_stream_connect(
            s.stream, PW_DIRECTION_INPUT, node,
            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_DONT_RECONNECT),
            params, 1);
    }
    pw_thread_loop_unlock(s.loop);
    // Checked after the unlock, so the destructor that runs on the null return stops the loop
    // without the lock held.
    if (connected < 0) {
        *error = QStringLiteral("PipeWire stream of node %1 could not connect").arg(node);
        return nullptr;
    }
    return result;
}

// Stops the loop thread first, so no callback runs while its objects are destroyed, then frees
// them in reverse order of creation.
PipeWireStream::~PipeWireStream() {
    State& s = *state_;
    if (s.loop)
        pw_thread_loop_stop(s.loop);
    if (s.stream)
        pw_stream_destroy(s.stream);
    if (s.registry)
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(s.registry));
    if (s.core)
        pw_core_disconnect(s.core);
    if (s.context)
        pw_context_destroy(s.context);
    if (s.loop)
        pw_thread_loop_destroy(s.loop);
}

// True only when a format has arrived and the stream is not lost; a timeout with neither also
// gives false.
bool PipeWireStream::waitForFormat(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait_for(lock, timeout, [this] { return state_->formatAgreed || state_->lost; });
    return state_->formatAgreed && !state_->lost;
}

// The producer may renegotiate while streaming, so each accessor reads under the lock.
int PipeWireStream::width() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->width;
}

int PipeWireStream::height() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->height;
}

CastPixelLayout PipeWireStream::layout() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->layout;
}

// Hands out the newest picture at most once. The picture shares its pixel block with latest
// through the shared pointer, so the assignment copies no pixels.
ScreenCast::Wait PipeWireStream::nextPicture(std::chrono::milliseconds timeout, CastPicture* picture) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // Once lost, nothing wakes this; the reader still waits its interval
    // rather than spin.
    if (state_->lost) {
        state_->changed.wait_for(lock, timeout, [] { return false; });
        return ScreenCast::Wait::Lost;
    }
    // Lost is tested before fresh, so a picture that arrives together with the loss is not handed
    // out.
    state_->changed.wait_for(lock, timeout, [this] { return state_->fresh || state_->lost; });
    if (state_->lost)
        return ScreenCast::Wait::Lost;
    if (!state_->fresh)
        return ScreenCast::Wait::Nothing;
    state_->fresh = false;
    *picture = state_->latest;
    return ScreenCast::Wait::Picture;
}

}  // namespace tavrisk
