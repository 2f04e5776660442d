/*
 * Handles the verify command line: spots it among the arguments, reads option and value pairs, and
 * hands the absolute report path with its options to verifyRecording. printVerdicts writes the
 * verdicts to stdout and gives the exit status. Any parse error prints a usage line to stderr and
 * gives 1.
 */
#include "app/VerifyCommand.h"

#include "evidence/RecordingCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace tavrisk {
namespace {

// "-name" and "--name" alike, as for every other option.
QString optionName(const QString& argument) {
    if (argument.startsWith("--")) return argument.mid(2);
    if (argument.startsWith("-")) return argument.mid(1);
    return {};
}

int usage(const QString& why) {
    QTextStream err(stderr);
    err << "tavrisk: " << why << "\n"
        << "usage: tavrisk -verify REPORT.log.txt|RECORDING.audit.jsonl [-key PUBLIC.pem] [-tsaCA CA.pem]\n";
    return 1;
}

}  // namespace

bool isVerifyRun(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (optionName(QString::fromLocal8Bit(argv[i])) == "verify") return true;
    return false;
}

int runVerifyCommand(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QString path;
    VerifyOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString name = optionName(arguments[i]);
        // Every option takes a value, so the loop reads pairs. An option at the end with nothing
        // after it is a usage error. A word without a dash has an empty name and ends as an
        // unknown option.
        if (i + 1 >= arguments.size()) return usage(QStringLiteral("%1 needs a value").arg(arguments[i]));
        const QString value = arguments[++i];
        // A repeated option keeps its last value.
        if (name == "verify") path = value;
        else if (name == "key") options.trustedKeyFile = value;
        else if (name == "tsaCA") options.timestampCaFile = value;
        else return usage(QStringLiteral("unknown option %1").arg(arguments[i - 1]));
    }
    if (path.isEmpty()) return usage(QStringLiteral("no report given"));
    QTextStream out(stdout);
    // A relative path counts from the current directory, which main has not yet moved when a
    // verify run comes first.
    return printVerdicts(verifyRecording(QFileInfo(path).absoluteFilePath(), options), out);
}

}  // namespace tavrisk
