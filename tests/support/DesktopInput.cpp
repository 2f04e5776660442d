/*
 * Drives an X display from tests through outside programs. xdotool moves the pointer, clicks,
 * types, finds windows and focuses them, ffmpeg's x11grab saves a screen area as a PNG, and
 * TrayHost runs a trayer panel docked at the bottom right. Each helper sets DISPLAY only on the
 * child process it starts. Window geometry is parsed from xdotool's getwindowgeometry text.
 * TrayHost finds its panel by height and counts an icon as present once the panel has grown about
 * one icon wide.
 */
#include "DesktopInput.h"

#include "TestFiles.h"

#include <QRegularExpression>
#include <QThread>
#include <stdexcept>

namespace tavrisk::test {
namespace {

// The height given to trayer; panel() picks trayer's window by this height, and hasIcon() measures
// the width against it.
constexpr int kPanelHeight = 24;

QProcessEnvironment environmentFor(const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    return env;
}

// "Window N / Position: X,Y (screen: 0) / Geometry: WxH" blocks of xdotool.
QList<QRect> parseGeometries(const QByteArray& text) {
    // Without the dot-all option `.` does not cross a newline, so the Geometry line must directly
    // follow its own Position line; negative positions are accepted.
    static const QRegularExpression block(
        "Position: (-?\\d+),(-?\\d+).*?\\n\\s*Geometry: (\\d+)x(\\d+)");
    QList<QRect> rects;
    auto it = block.globalMatch(QString::fromUtf8(text));
    while (it.hasNext()) {
        const auto m = it.next();
        rects << QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    }
    return rects;
}

}  // namespace

QByteArray xdotool(const QString& display, const QStringList& args) {
    QProcess process;
    process.setProcessEnvironment(environmentFor(display));
    process.start("xdotool", args);
    // A timeout, crash or kill gives an empty result, which the callers below read as nothing
    // found; a nonzero exit code still returns what was printed.
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return process.readAllStandardOutput();
}

void clickAt(const QString& display, QPoint where, int button) {
    xdotool(display, {"mousemove", QString::number(where.x()), QString::number(where.y())});
    // A pause between move and click, so that the toolkit sees the pointer
    // enter before the button goes down.
    QThread::msleep(150);
    xdotool(display, {"click", QString::number(button)});
}

void pressKeys(const QString& display, const QStringList& keys) {
    for (const QString& key : keys) {
        xdotool(display, {"key", key});
        QThread::msleep(100);
    }
}

QList<QRect> windowsTitled(const QString& display, const QString& title) {
    // Anchored and escaped, so the title matches whole and literally: searching for "Record" does
    // not match a window titled "Record 2".
    const QString exact = "^" + QRegularExpression::escape(title) + "$";
    return parseGeometries(xdotool(display, {"search", "--onlyvisible", "--name", exact, "getwindowgeometry", "%@"}));
}

bool focusWindowTitled(const QString& display, const QString& title) {
    const QString exact = "^" + QRegularExpression::escape(title) + "$";
    const QByteArray ids = xdotool(display, {"search", "--onlyvisible", "--name", exact}).trimmed();
    if (ids.isEmpty())
        return false;
    // xdotool prints one id per line, and only the first window found is focused.
    const QString first = QString::fromLatin1(ids.split('\n').first());
    xdotool(display, {"windowfocus", "--sync", first});
    return true;
}

bool grabArea(const QString& display, QRect area, const QString& pngPath) {
    QStringList args{"-loglevel", "error", "-y", "-f", "x11grab"};
    // Without a size the grabber takes the whole root window, every monitor.
    if (area.isNull())
        args << "-i" << display;
    else
        args << "-video_size" << QString("%1x%2").arg(area.width()).arg(area.height()) << "-i"
             << QString("%1+%2,%3").arg(display).arg(area.x()).arg(area.y());
    args << "-frames:v" << "1" << pngPath;
    QProcess process;
    process.start("ffmpeg", args);
    // Success needs ffmpeg to finish within 30 s on its own with exit code 0.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TrayHost::TrayHost(const QString& display) : display_(display), process_(std::make_unique<QProcess>()) {
    process_->setProcessEnvironment(environmentFor(display));
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                               QString::number(kPanelHeight), "--expand", "false", "--SetDockType", "true"});
    if (!process_->waitForStarted(10000))
        throw std::runtime_error("trayer did not start (package trayer)");
    // waitForStarted only shows that the process runs; the panel window may appear later, so this
    // waits up to 15 s for it or throws.
    if (!waitUntil([this] { return panel().height() == kPanelHeight; }, 15000))
        throw std::runtime_error("trayer's panel did not appear");
}

TrayHost::~TrayHost() {
    process_->kill();
    process_->waitForFinished(5000);
}

QRect TrayHost::panel() const {
    for (const QRect& r : parseGeometries(xdotool(display_, {"search", "--class", "trayer", "getwindowgeometry", "%@"})))
        if (r.height() == kPanelHeight)
            return r;
    return {};
}

// A width of at least 22 px, kPanelHeight - 2, counts as holding an icon; when no panel is found
// the empty rectangle has width 0 and fails.
bool TrayHost::hasIcon() const { return panel().width() >= kPanelHeight - 2; }

QPoint TrayHost::waitForIcon(int timeoutMs) const {
    if (!waitUntil([this] { return hasIcon(); }, timeoutMs))
        return {};
    const QRect p = panel();
    // Returns the middle of the first icon-sized square, 12 px right and down from the panel's
    // corner; on timeout it returns the null point (0,0).
    return {p.x() + kPanelHeight / 2, p.y() + kPanelHeight / 2};
}

}  // namespace tavrisk::test
