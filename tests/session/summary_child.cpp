// A recording's end in a process of its own, for a test that kills it: hashes
// the video given, writes its report and manifest, says "summary" on its
// output and then writes the evidence summary, one picture a second.
#include "session/EvidenceSummary.h"
#include "session/HashReport.h"
#include "recording/HashedFiles.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <mutex>

using namespace tavrisk;

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (application.arguments().size() != 2)
        return 2;
    const QString video = application.arguments().at(1);
    SegmentHashTable table;
    std::mutex lock;
    HashReportValues values;
    values.startText = reportTimeText(QDateTime::currentDateTime());
    values.totalRecordedMs = probeDuration(video) * 1000;
    const QString hash = hashFile(table, lock, 1, video, 1, true, values);
    if (!QFileInfo::exists(video + ".log.txt"))
        return 1;
    SummaryFacts facts;
    facts.lastPath = video;
    facts.programVersion = "child";
    facts.start = QDateTime::currentDateTime();
    facts.end = facts.start.addMSecs(values.totalRecordedMs);
    facts.recordedMs = values.totalRecordedMs;
    facts.files.push_back({video, hash, QFileInfo(video).size()});
    facts.thumbnailSeconds = 1;
    std::printf("summary\n");
    std::fflush(stdout);
    QString error;
    return writeEvidenceSummary(facts, &error) ? 0 : 1;
}
