#include "engine/InputDevice.h"

#include "platform/CaptureDevices.h"
#include "platform/ConnectionOpening.h"

#include <QCoreApplication>

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <atomic>
#include <mutex>

namespace tavrisk {

void ensureDevicesRegistered() {
    static std::once_flag once;
    std::call_once(once, [] {
        avdevice_register_all();
        avformat_network_init();
    });
}

int openCaptureInput(InputContextPtr& input, const QByteArray& format, const QByteArray& device,
                     AVDictionary** options, OpenedInput* opened, const AVIOInterruptCB* interrupt) {
    ensureDevicesRegistered();
    input.reset();
    const CaptureInput resolved = resolveCaptureInput(format, device);
    OpenedInput facts;
    facts.sinkMonitor = resolved.sinkMonitor;
    const AVInputFormat* inputFormat = av_find_input_format(resolved.format.constData());
    if (!inputFormat)
        return AVERROR_DEMUXER_NOT_FOUND;
    // The sound server's default fragments are long: chunks would come late
    // and in bursts.  Ask for about 20 ms of CD-rate stereo from the first
    // open on, which also asks a monitored sink to render in short blocks.
    struct LocalOptions {
        AVDictionary* dict = nullptr;
        ~LocalOptions() { av_dict_free(&dict); }
    } local;
    if (!options)
        options = &local.dict;
    if (resolved.format == "pulse" && !av_dict_get(*options, "fragment_size", nullptr, 0))
        av_dict_set(options, "fragment_size", "3840", 0);
    if (resolved.format == "pulse") {
        // A name of its own, so that this very stream can be found again.
        static std::atomic<unsigned> serial{0};
        facts.soundStream = "tavrisk record " + QByteArray::number(QCoreApplication::applicationPid()) + "." +
                            QByteArray::number(++serial);
        av_dict_set(options, "stream_name", facts.soundStream.constData(), 0);
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        return AVERROR(ENOMEM);
    if (interrupt)
        context->interrupt_callback = *interrupt;
    // avformat_open_input frees the context itself when it fails.
    int result = 0;
    {
        std::lock_guard<std::mutex> guard(connectionOpeningLock());
        result = avformat_open_input(&context, resolved.device.constData(), inputFormat, options);
    }
    if (result < 0)
        return result;
    input.reset(context);
    if (opened)
        *opened = facts;
    return 0;
}

}  // namespace tavrisk
