#include "platform/CaptureDevices.h"

#include "platform/ScreenCast.h"

#include <QDir>
#include <QFile>

namespace tavrisk {
namespace {

constexpr const char* kScreenDevice = "video=UScreenCapture";
constexpr const char* kLoopbackDevice = "audio=virtual-audio-capturer";
// The sound server resolves this itself, at the moment the source is opened,
// to the monitor of whatever sink is the default then.
constexpr const char* kDefaultMonitor = "@DEFAULT_MONITOR@";

QByteArray displayName() {
    const QByteArray display = qgetenv("DISPLAY");
    return display.isEmpty() ? QByteArray(":0") : display;
}

// Scans every videoN node under sysfs and returns the /dev path of the first one whose reported
// name equals name; empty when none matches.
QByteArray cameraDevicePath(const QByteArray& name) {
    const QDir nodes("/sys/class/video4linux");
    for (const QString& node : nodes.entryList({"video*"}, QDir::Dirs | QDir::System)) {
        const QByteArray path = "/dev/" + node.toUtf8();
        if (cameraName(path) == name)
            return path;
    }
    return {};
}

struct StandIn {
    QByteArray name;
    CaptureInput input;
};

QList<StandIn> standInCameras() {
    QList<StandIn> cameras;
    // Each line reads name=format:device, so for Cam=v4l2:/dev/video5 equals is 3 and colon is 8,
    // giving name Cam, format v4l2 and device /dev/video5. Lines with no name, no colon or an
    // empty format are skipped.
    for (const QByteArray& line : qgetenv("TAVRISK_STANDIN_CAMERAS").split('\n')) {
        const int equals = line.indexOf('=');
        const int colon = line.indexOf(':', equals + 1);
        if (equals <= 0 || colon <= equals + 1)
            continue;
        cameras.append({line.left(equals), {line.mid(equals + 1, colon - equals - 1), line.mid(colon + 1)}});
    }
    return cameras;
}

}  // namespace

QList<QByteArray> standInCameraNames() {
    QList<QByteArray> names;
    for (const StandIn& camera : standInCameras())
        names.append(camera.name);
    return names;
}

// A monitor delivers what the sink renders from the moment it is opened.
int loopbackWarmUpMs() { return 0; }

QByteArray cameraName(const QByteArray& devicePath) {
    // Only the last path component is used, so /dev/video0 reads
    // /sys/class/video4linux/video0/name; an unreadable file gives an empty name.
    const QByteArray node = devicePath.mid(devicePath.lastIndexOf('/') + 1);
    QFile nameFile("/sys/class/video4linux/" + QString::fromUtf8(node) + "/name");
    if (!nameFile.open(QIODevice::ReadOnly))
        return {};
    return nameFile.readAll().trimmed();
}

CaptureInput resolveCaptureInput(const QByteArray& format, const QByteArray& device) {
    if ((format == "gdigrab" && device == "desktop") || (format == "dshow" && device == kScreenDevice)) {
        if (screenBackend() == ScreenBackend::ScreenCastPortal)
            return {kScreenCastFormat, kScreenCastDevice};
        return {"x11grab", displayName(), false, true};
    }
    if (format != "dshow")
        return {format, device};
    if (device == kLoopbackDevice)
        return {"pulse", kDefaultMonitor, true};
    // mid(6) drops the six-character audio= prefix; the third field is set only when the source is
    // a monitor.
    if (device.startsWith("audio=")) {
        // Both sound servers name a sink's monitor after the sink.
        const QByteArray source = device.mid(6);
        return {"pulse", source, source.endsWith(".monitor") || source == kDefaultMonitor};
    }
    if (device.startsWith("video=")) {
        for (const StandIn& camera : standInCameras())
            if (camera.name == device.mid(6))
                return camera.input;
        const QByteArray path = cameraDevicePath(device.mid(6));
        return {"v4l2", path.isEmpty() ? device.mid(6) : path};
    }
    return {format, device};
}

}  // namespace tavrisk
