/*
 * Keeps two process-wide lists, sound entries and camera names, behind one mutex. listVideoDevices
 * and listAudioDevices rebuild them from the platform's sources, the accessor functions copy or
 * search them, and checkDevices runs both listings and tries to open the screen and loopback
 * inputs. BackgroundDeviceCheck runs that check on a worker thread and reports through its
 * callback. Until a listing runs, the sound list holds only the two fixed entries.
 */
#include "engine/CaptureDeviceList.h"

#include "base/RunLog.h"
#include "engine/FfmpegPtr.h"
#include "engine/InputDevice.h"
#include "platform/CaptureDevices.h"
#include "platform/ConnectionOpening.h"
#include "platform/CrashHandler.h"
#include "platform/ThreadName.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <chrono>
#include <mutex>
#include <thread>

namespace tavrisk {
namespace {

// One entry of the sound list: what is shown, and the name stored and opened.
struct AudioEntry {
    QByteArray shown;
    QByteArray name;
};

QList<AudioEntry> fixedAudioEntries() {
    return {{kNoSoundEntry, kNoSoundEntry}, {kLoopbackEntry, kLoopbackEntry}};
}

struct DeviceLists {
    std::mutex lock;
    QList<AudioEntry> audio = fixedAudioEntries();
    QList<QByteArray> cameras;
};

// A function-local static, so the lists are built on first use from whichever thread calls first.
DeviceLists& lists() {
    static DeviceLists instance;
    return instance;
}

// Two sources may carry the same description (two alike microphones); the
// name keeps their entries apart.
QList<AudioEntry> audioEntries(const QList<SoundSource>& sources) {
    QList<AudioEntry> entries = fixedAudioEntries();
    for (const SoundSource& source : sources) {
        // An empty description falls back to the name. Example: two sources both described "USB
        // Mic", named a and b, are shown as "USB Mic (a)" and "USB Mic (b)", while a source with a
        // unique description shows it bare.
        QByteArray shown = source.description.isEmpty() ? source.name : source.description;
        for (const SoundSource& other : sources) {
            if (&other != &source && other.description == source.description) {
                shown += " (" + source.name + ")";
                break;
            }
        }
        entries.append({shown, source.name});
    }
    return entries;
}

struct DeviceListDeleter {
    void operator()(AVDeviceInfoList* list) const { avdevice_free_list_devices(&list); }
};

// (device node or source name, user-visible description) pairs.
QList<QPair<QByteArray, QByteArray>> listSources(const char* formatName) {
    ensureDevicesRegistered();
    QList<QPair<QByteArray, QByteArray>> found;
    const AVInputFormat* format = av_find_input_format(formatName);
    AVDeviceInfoList* raw = nullptr;
    int listed = -1;
    if (format) {
        // The listing holds connectionOpeningLock, so it does not overlap other openings that take
        // the same lock.
        std::lock_guard<std::mutex> guard(connectionOpeningLock());
        listed = avdevice_list_input_sources(format, nullptr, nullptr, &raw);
    }
    // A missing format leaves listed at -1. The failure path frees whatever the listing may have
    // allocated and returns an empty list.
    if (listed < 0) {
        avdevice_free_list_devices(&raw);
        return found;
    }
    std::unique_ptr<AVDeviceInfoList, DeviceListDeleter> list(raw);
    for (int i = 0; i < list->nb_devices; ++i) {
        const AVDeviceInfo* device = list->devices[i];
        // Null name or description fields become empty byte arrays.
        found.append({QByteArray(device->device_name ? device->device_name : ""),
                      QByteArray(device->device_description ? device->device_description : "")});
    }
    return found;
}

bool canOpen(const QByteArray& format, const QByteArray& device, int keepOpenMs) {
    // The input closes when `input` goes out of scope on return; the sleep keeps it open that long
    // first.
    InputContextPtr input;
    if (openCaptureInput(input, format, device, nullptr) < 0)
        return false;
    // Only where the device needs warming up; a sleep here is no wait for an event.
    if (keepOpenMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(keepOpenMs));
    return true;
}


}  // namespace

QList<QByteArray> audioDeviceList() {
    std::lock_guard<std::mutex> guard(lists().lock);
    QList<QByteArray> shown;
    for (const AudioEntry& entry : lists().audio)
        shown.append(entry.shown);
    return shown;
}

QByteArray audioDeviceName(const QByteArray& entry) {
    std::lock_guard<std::mutex> guard(lists().lock);
    for (const AudioEntry& listed : lists().audio) {
        if (listed.shown == entry)
            return listed.name;
    }
    return entry;
}

QByteArray audioDeviceEntry(const QByteArray& name) {
    std::lock_guard<std::mutex> guard(lists().lock);
    for (const AudioEntry& listed : lists().audio) {
        if (listed.name == name)
            return listed.shown;
    }
    return name;
}

QList<QByteArray> cameraDeviceList() {
    std::lock_guard<std::mutex> guard(lists().lock);
    return lists().cameras;
}

bool isExcludedVideoDevice(const QByteArray& name) {
    for (const char* excluded : excludedVideoDevices) {
        if (name == excluded)
            return true;
    }
    return false;
}

bool listVideoDevices() {
    QList<QByteArray> cameras;
    for (const auto& [node, description] : listSources("v4l2")) {
        const QByteArray name = description.isEmpty() ? cameraName(node) : description;
        if (!name.isEmpty() && !isExcludedVideoDevice(name))
            cameras.append(name);
    }
    cameras.append(standInCameraNames());
    {
        std::lock_guard<std::mutex> guard(lists().lock);
        // The camera list is replaced before the screen check, so it is updated even when the
        // screen input fails to open.
        lists().cameras = cameras;
    }
    // The screen is always there as a device; whether it opens is the question.
    if (!canOpen(kScreenInput.format, kScreenInput.device, 0)) {
        logLine(kInfo, "屏幕输入无法打开: ", captureInputName(kScreenInput));
        return false;
    }
    return true;
}

bool listAudioDevices() {
    // The loopback source is offered as the fixed second entry, not by name.
    const SoundSources found = listSoundSources();
    {
        std::lock_guard<std::mutex> guard(lists().lock);
        // Stored before the loopback checks, so the sound list is updated even when they fail.
        lists().audio = audioEntries(found.sources);
    }
    if (found.loopback.isEmpty()) {
        logLine(kInfo, found.serverAnswered ? "声音服务器没有默认输出的监听源" : "声音服务器没有应答");
        return false;
    }
    if (!canOpen(kLoopbackInput.format, kLoopbackInput.device, loopbackWarmUpMs())) {
        logLine(kInfo, "声卡的监听源无法打开: ", captureInputName(kLoopbackInput));
        return false;
    }
    return true;
}

QByteArray captureInputName(const CaptureInputName& input) {
    const CaptureInput resolved = resolveCaptureInput(input.format, input.device);
    return resolved.format + " " + resolved.device;
}

bool checkDevices() {
    // The two listings are separate statements rather than one short-circuiting expression, so the
    // sound list is built even when the screen fails.
    const bool screenOk = listVideoDevices();
    const bool audioOk = listAudioDevices();
    return screenOk && audioOk;
}

BackgroundDeviceCheck::BackgroundDeviceCheck(std::function<void(bool)> done) {
    // The callback moves into the lambda. The lambda runs either on the worker thread or, when
    // none started, right here on the constructing thread, where done then gets its result.
    auto check = [done = std::move(done)] {
        const bool ok = checkDevices();
        if (done)
            done(ok);
    };
    thread_ = WorkerThread("device-check", check);
    if (!thread_.running())
        check();  // no thread to spare: the same check, only not beside the start
}

BackgroundDeviceCheck::~BackgroundDeviceCheck() { thread_.join(); }

}  // namespace tavrisk
