// The sound sources and the default sink's monitor, asked of the PulseAudio
// (or PipeWire) server over its own client library: no helper process, one
// short-lived connection with a deadline, so a hung server cannot hold the
// caller for long.
#include "platform/CaptureDevices.h"
#include "platform/ConnectionOpening.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tavrisk {
namespace {

// Counted from the construction of a ServerQuery, not per request: connecting and every request
// made on that one connection share these two seconds.
constexpr auto kServerDeadline = std::chrono::seconds(2);

struct MainloopDeleter {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextDeleter {
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
// A request still running at the deadline is cancelled, so its callback cannot later write into a
// Listing or StreamLookup that has gone out of scope.
struct OperationDeleter {
    void operator()(pa_operation* operation) const {
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
};
using OperationPtr = std::unique_ptr<pa_operation, OperationDeleter>;

// One connection, driven on the caller's thread until the deadline.
class ServerQuery {
public:
    // Any failure here leaves ready_ false; callers check ready() before making requests.
    ServerQuery() : deadline_(std::chrono::steady_clock::now() + kServerDeadline) {
        loop_.reset(pa_mainloop_new());
        if (!loop_)
            return;
        {
            // The client library reads its configuration, the X display's
            // included, while it makes and connects the context.
            std::lock_guard<std::mutex> guard(connectionOpeningLock());
            context_.reset(pa_context_new(pa_mainloop_get_api(loop_.get()), "tavrisk"));
            // PA_CONTEXT_NOAUTOSPAWN: no server is started when none runs, and the query then
            // simply fails.
            if (!context_ || pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
                return;
        }
        // The wait stops at READY or at a failed or terminated state; only READY counts as ready.
        ready_ = runUntil([this] {
            const pa_context_state_t state = pa_context_get_state(context_.get());
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        }) && pa_context_get_state(context_.get()) == PA_CONTEXT_READY;
    }

    bool ready() const { return ready_; }
    pa_context* context() const { return context_.get(); }

    // Waits for a request to be answered in full.
    bool finish(pa_operation* raw) {
        // Owns the operation from here, even a null one that a request function returned on
        // failure. Success means the operation reached DONE, not merely that it left RUNNING, so a
        // cancelled one does not count.
        OperationPtr operation(raw);
        return operation && runUntil([&] {
                   return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING;
               }) && pa_operation_get_state(operation.get()) == PA_OPERATION_DONE;
    }

private:
    // Runs one iteration of the main loop at a time until done() holds, and gives up at the
    // deadline or once the context is no longer good. The poll waits at most the time left, in
    // microseconds; two seconds are 2,000,000, which fits in an int.
    template <typename Done>
    bool runUntil(Done done) {
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                deadline_ - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_.get())))
                return false;
            if (pa_mainloop_prepare(loop_.get(), int(left.count())) < 0 || pa_mainloop_poll(loop_.get()) < 0 ||
                pa_mainloop_dispatch(loop_.get()) < 0)
                return false;
        }
        return true;
    }

    std::chrono::steady_clock::time_point deadline_;
    // The context goes before its main loop.
    std::unique_ptr<pa_mainloop, MainloopDeleter> loop_;
    std::unique_ptr<pa_context, ContextDeleter> context_;
    bool ready_ = false;
};

// Filled in by the callbacks below while ServerQuery::finish drives the loop.
struct Listing {
    QByteArray defaultSink;
    struct Entry {
        SoundSource source;
        QByteArray monitorOf;  // the sink it monitors, empty for a real input
    };
    QList<Entry> entries;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* data) {
    if (info && info->default_sink_name)
        static_cast<Listing*>(data)->defaultSink = info->default_sink_name;
}

// The list callback runs once per source and once more with last set and no entry, which is
// skipped.
void onSourceInfo(pa_context*, const pa_source_info* info, int last, void* data) {
    if (last || !info || !info->name)
        return;
    Listing::Entry entry;
    entry.source.name = info->name;
    entry.source.description = info->description ? QByteArray(info->description) : QByteArray();
    // Only a monitor source names a sink; for a real input monitorOf stays empty.
    if (info->monitor_of_sink != PA_INVALID_INDEX && info->monitor_of_sink_name)
        entry.monitorOf = info->monitor_of_sink_name;
    static_cast<Listing*>(data)->entries.append(entry);
}

// The fields keep their invalid values when no matching stream or source was reported.
struct StreamLookup {
    QByteArray name;
    std::uint32_t stream = PA_INVALID_INDEX;
    std::uint32_t source = PA_INVALID_INDEX;
    pa_source_state_t state = PA_SOURCE_INVALID_STATE;
};

// Only a stream of this process: another program may use the same name.
bool ownStream(const pa_source_output_info& info, const QByteArray& name) {
    if (!info.name || name != info.name)
        return false;
    const char* pid = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
    // A missing or non-numeric process id property never matches: it reads as no pid, or as 0.
    return pid && QByteArray(pid).toLongLong() == static_cast<long long>(getpid());
}

// Should several streams of this process carry the name, the last one listed is kept.
void onSourceOutputInfo(pa_context*, const pa_source_output_info* info, int last, void* data) {
    auto* lookup = static_cast<StreamLookup*>(data);
    if (last || !info || !ownStream(*info, lookup->name))
        return;
    lookup->stream = info->index;
    lookup->source = info->source;
}

void onStreamSourceInfo(pa_context*, const pa_source_info* info, int last, void* data) {
    if (!last && info)
        static_cast<StreamLookup*>(data)->state = info->state;
}

// The kill request's own success flag is ignored; endSoundStream only checks that the operation
// completed.
void onSuccess(pa_context*, int, void*) {}

// Short-circuits: a query that never became ready makes no request.
bool findStream(ServerQuery& query, StreamLookup& lookup) {
    return query.ready() &&
           query.finish(pa_context_get_source_output_info_list(query.context(), onSourceOutputInfo, &lookup)) &&
           lookup.stream != PA_INVALID_INDEX;
}

}  // namespace

// Two requests on one connection share the one deadline: first this process's stream, then the
// state of the source it records from. States other than running or suspended, such as idle, map
// to Unknown.
SoundStreamState soundStreamState(const QByteArray& streamName) {
    ServerQuery query;
    StreamLookup lookup{streamName};
    if (!findStream(query, lookup) ||
        !query.finish(pa_context_get_source_info_by_index(query.context(), lookup.source, onStreamSourceInfo, &lookup)))
        return SoundStreamState::Unknown;
    switch (lookup.state) {
    case PA_SOURCE_RUNNING:
        return SoundStreamState::Running;
    case PA_SOURCE_SUSPENDED:
        return SoundStreamState::Suspended;
    default:
        return SoundStreamState::Unknown;
    }
}

// True once the kill request has completed; false when the stream is not found or the deadline
// passes.
bool endSoundStream(const QByteArray& streamName) {
    ServerQuery query;
    StreamLookup lookup{streamName};
    return findStream(query, lookup) &&
           query.finish(pa_context_kill_source_output(query.context(), lookup.stream, onSuccess, nullptr));
}

SoundSources listSoundSources() {
    SoundSources result;
    ServerQuery query;
    if (!query.ready())
        return result;
    Listing listing;
    if (!query.finish(pa_context_get_server_info(query.context(), onServerInfo, &listing)) ||
        !query.finish(pa_context_get_source_info_list(query.context(), onSourceInfo, &listing)))
        return result;
    result.serverAnswered = true;
    for (const Listing::Entry& entry : listing.entries) {
        if (!listing.defaultSink.isEmpty() && entry.monitorOf == listing.defaultSink)
            result.loopback = entry.source.name;
        else
            result.sources.append(entry.source);
    }
    return result;
}

}  // namespace tavrisk
