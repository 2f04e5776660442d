// The evidence summary of given video files, timed: hashes them as a
// recording's end does, then writes "<last>.pdf".  Prints
//   summary_seconds=S video_seconds=V
// Usage: bench_pdf_summary [-interval S] VIDEO...
#include "session/EvidenceSummary.h"
#include "session/HashReport.h"
#include "recording/HashedFiles.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRect>

#include <cstdio>

using namespace tavrisk;

// Forcing the offscreen platform lets the QGuiApplication start without a display; the application
// is needed for fonts and for painting the PDF.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QStringList args = application.arguments().mid(1);
    SummaryFacts facts;
    // "-interval S" is recognised only as the first two arguments, and toInt turns a non-number
    // into 0; whatever follows is the list of videos.
    if (args.size() >= 2 && args[0] == "-interval") {
        facts.thumbnailSeconds = args[1].toInt();
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_pdf_summary [-interval S] VIDEO...\n");
        return 2;
    }
    // The relative font path resolves against the working directory; if the file is absent,
    // addApplicationFont fails and the summary uses the fonts already available.
    QFontDatabase::addApplicationFont(QStringLiteral("msyh.ttc"));
    std::int64_t videoMs = 0;
    for (const QString& path : args) {
        const QString hash = hashFile(path);
        // A file that yields no identity from its hash ends the run with status 1 before any
        // summary is written.
        const std::optional<FileIdentity> identity = hashedIdentity(path, hash);
        if (!identity) {
            std::fprintf(stderr, "cannot hash %s\n", qPrintable(path));
            return 1;
        }
        facts.files.push_back({path, hash, identity->size});
        // probeDuration's result is multiplied by 1000, so the total is kept in milliseconds
        // across all files.
        videoMs += probeDuration(path) * 1000;
    }
    facts.lastPath = args.last();
    facts.programVersion = "bench";
    facts.host = "bench";
    facts.user = "bench";
    // Setting start back by the total video length makes start to end span videoMs; for example,
    // two 60 s videos give a start 120 s before end.
    facts.start = QDateTime::currentDateTime().addMSecs(-videoMs);
    facts.end = QDateTime::currentDateTime();
    facts.recordedMs = videoMs;
    facts.captureRect = QRect(0, 0, 1920, 1080);
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!writeEvidenceSummary(facts, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Only writeEvidenceSummary is timed; the hashing and probing above run before the timer
    // starts.
    std::printf("summary_seconds=%.3f video_seconds=%.0f\n", timer.nsecsElapsed() / 1e9, videoMs / 1000.0);
    return 0;
}
