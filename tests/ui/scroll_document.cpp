// A long document in a window of its own, for the scroll recording tests: it
// scrolls one line per Down key, a page per Page Down and three lines per
// wheel notch, and says on standard output what moved it.  Options make it
// deaf to some ways of scrolling, so that each way can be shown to work:
//   --lines N            length of the document (default 40)
//   --geometry X,Y,W,H   where the window goes
//   --ignore sent        key events sent to the window (not typed) do nothing
//   --ignore keys        no key does anything
//   --frozen             nothing does anything
//   --animate            the picture changes by itself, several times a second
// Output lines: "window <id>" once shown, "offset <n> by <sent|typed|wheel>"
// at each move, "bottom" when the last line has come into view.
#include "tools/ToolkitEvents.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int kLineHeight = 24;
constexpr std::uint8_t kSentFlag = 0x80;  // set in the type byte of every event delivered by a SendEvent
constexpr std::uint8_t kKeyPress = 2;
constexpr std::uint8_t kKeyRelease = 3;

struct Options {
    int lines = 40;
    QRect geometry{100, 120, 420, 300};
    bool ignoreSent = false;
    bool ignoreKeys = false;
    bool frozen = false;
    bool animate = false;
};

// Notes whether the key event on its way was sent rather than typed, and
// drops sent ones when asked to.
class SentKeys : public QAbstractNativeEventFilter {
public:
    explicit SentKeys(bool drop) : drop_(drop) {}
    bool nativeEventFilter(const QByteArray& type, void* message, tavrisk::NativeEventResult*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const std::uint8_t code = *static_cast<const std::uint8_t*>(message);
        const std::uint8_t kind = code & std::uint8_t(~kSentFlag);
        if (kind != kKeyPress && kind != kKeyRelease)
            return false;
        lastWasSent = (code & kSentFlag) != 0;
        return drop_ && lastWasSent;
    }
    bool lastWasSent = false;

private:
    bool drop_;
};

class Document : public QWidget {
public:
    Document(const Options& options, const SentKeys& keys) : options_(options), keys_(keys) {
        setWindowTitle("scroll document");
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(options.geometry);
        if (options.animate) {
            auto* ticker = new QTimer(this);
            connect(ticker, &QTimer::timeout, this, [this] {
                ++frame_;
                update();
            });
            ticker->start(300);
        }
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (options_.frozen || options_.ignoreKeys)
            return;
        const char* how = keys_.lastWasSent ? "sent" : "typed";
        if (event->key() == Qt::Key_Down)
            moveBy(1, how);
        else if (event->key() == Qt::Key_PageDown)
            moveBy(visibleLines() - 1, how);
    }
    void wheelEvent(QWheelEvent* event) override {
        if (options_.frozen || event->angleDelta().y() >= 0)
            return;
        moveBy(3 * (-event->angleDelta().y() / 120), "wheel");
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        for (int row = 0; row <= visibleLines(); ++row) {
            const int line = offset_ + row;
            if (line >= options_.lines)
                break;
            const QRect band(0, row * kLineHeight, width(), kLineHeight);
            p.fillRect(band.adjusted(0, 0, 0, -2), QColor::fromHsv((line * 37) % 360, 120, 240));
            p.setPen(Qt::black);
            p.drawText(band.adjusted(8, 0, 0, 0), Qt::AlignVCenter, QString("Line %1").arg(line + 1));
        }
        if (options_.animate)
            p.fillRect(QRect((frame_ * 23) % (width() - 40), height() / 2, 40, 40), Qt::red);
    }

private:
    int visibleLines() const { return height() / kLineHeight; }
    int lastOffset() const { return qMax(0, options_.lines - visibleLines()); }
    void moveBy(int lines, const char* how) {
        const int next = qMin(offset_ + lines, lastOffset());
        if (next == offset_)
            return;
        offset_ = next;
        std::printf("offset %d by %s\n", offset_, how);
        if (offset_ == lastOffset())
            std::printf("bottom\n");
        std::fflush(stdout);
        update();
    }

    Options options_;
    const SentKeys& keys_;
    int offset_ = 0;
    int frame_ = 0;
};

Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == "--lines") {
            o.lines = next.toInt();
            ++i;
        } else if (a == "--geometry") {
            const QStringList v = next.split(',');
            if (v.size() == 4)
                o.geometry = QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
            ++i;
        } else if (a == "--ignore") {
            o.ignoreSent = o.ignoreSent || next == "sent";
            o.ignoreKeys = o.ignoreKeys || next == "keys";
            ++i;
        } else if (a == "--frozen") {
            o.frozen = true;
        } else if (a == "--animate") {
            o.animate = true;
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const Options options = parse(app.arguments());
    SentKeys keys(options.ignoreSent);
    app.installNativeEventFilter(&keys);
    Document document(options, keys);
    document.show();
    // Announced once the window is on the screen and painted.
    QTimer::singleShot(300, [&] {
        std::printf("window %lu\n", static_cast<unsigned long>(document.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
