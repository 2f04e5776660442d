#include "platform/CaptureDevices.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace tavrisk {
namespace {

constexpr const char* kScreenDevice = "video=UScreenCapture";
constexpr const char* kLoopbackDevice = "audio=virtual-audio-capturer";

QByteArray displayName() {
    const QByteArray display = qgetenv("DISPLAY");
    return display.isEmpty() ? QByteArray(":0") : display;
}

QByteArray pactlOutput(const QStringList& arguments) {
    QProcess pactl;
    pactl.start("pactl", arguments);
    if (!pactl.waitForFinished(3000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0) {
        pactl.kill();
        pactl.waitForFinished(1000);
        return {};
    }
    return pactl.readAllStandardOutput();
}

QByteArray defaultSinkName() {
    QByteArray sink = pactlOutput({"get-default-sink"}).trimmed();
    if (!sink.isEmpty())
        return sink;
    // Older pactl: read it from the server summary.
    for (const QByteArray& line : pactlOutput({"info"}).split('\n')) {
        if (line.startsWith("Default Sink:"))
            return line.mid(int(sizeof("Default Sink:")) - 1).trimmed();
    }
    return {};
}

QByteArray cameraDevicePath(const QByteArray& name) {
    const QDir nodes("/sys/class/video4linux");
    for (const QString& node : nodes.entryList({"video*"}, QDir::Dirs | QDir::System)) {
        const QByteArray path = "/dev/" + node.toUtf8();
        if (cameraName(path) == name)
            return path;
    }
    return {};
}

}  // namespace

QByteArray loopbackSourceName() {
    const QByteArray sink = defaultSinkName();
    return sink.isEmpty() ? QByteArray() : sink + ".monitor";
}

QByteArray cameraName(const QByteArray& devicePath) {
    const QByteArray node = devicePath.mid(devicePath.lastIndexOf('/') + 1);
    QFile nameFile("/sys/class/video4linux/" + QString::fromUtf8(node) + "/name");
    if (!nameFile.open(QIODevice::ReadOnly))
        return {};
    return nameFile.readAll().trimmed();
}

CaptureInput resolveCaptureInput(const QByteArray& format, const QByteArray& device) {
    if ((format == "gdigrab" && device == "desktop") || (format == "dshow" && device == kScreenDevice))
        return {"x11grab", displayName()};
    if (format != "dshow")
        return {format, device};
    if (device == kLoopbackDevice) {
        const QByteArray monitor = loopbackSourceName();
        return {"pulse", monitor.isEmpty() ? QByteArray("default") : monitor};
    }
    if (device.startsWith("audio="))
        return {"pulse", device.mid(6)};
    if (device.startsWith("video=")) {
        const QByteArray path = cameraDevicePath(device.mid(6));
        return {"v4l2", path.isEmpty() ? device.mid(6) : path};
    }
    return {format, device};
}

ElevationResult startElevated(const QString&, const QString&) {
    // Capture devices need no registration here, so nothing is ever elevated.
    return ElevationResult::Unavailable;
}

}  // namespace tavrisk
