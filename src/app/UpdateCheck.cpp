/*
 * Starts the external update checker shipped in a folder beside the executable, passing it the
 * client identity and whether beta releases are wanted.
 */
#include "app/UpdateCheck.h"

#include "base/DataDirectory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace tavrisk {

QString updaterPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Corvane/Corvane"); }

// The beta flag, when set, comes after the fixed arguments; the e-mail argument is always passed
// with an empty value.
QStringList updaterArguments(const UpdaterIdentity& identity, bool beta) {
    QStringList arguments = {
        QStringLiteral("--check-update"),
        QStringLiteral("--startup"),
        QStringLiteral("--client-version=") + identity.clientVersion,
        QStringLiteral("--client-id=TAVRISK"),
        QStringLiteral("--client-secret=") + identity.clientSecret,
        QStringLiteral("--client-name=Tavrisk"),
        QStringLiteral("--email="),
    };
    if (beta)
        arguments << QStringLiteral("--beta");
    return arguments;
}

void runUpdateCheck(const QString& clientSecret, bool beta) {
    const QString path = updaterPath();
    const QFileInfo tool(path);
    // A missing or non-executable tool ends the check silently, with nothing logged.
    if (!tool.isFile() || !tool.isExecutable())
        return;
    // The process is started detached, so nothing waits for it or reads its result.
    const UpdaterIdentity identity{QString::fromLatin1(programVersion), clientSecret};
    // Its own working directory, so that it finds what it ships beside itself.
    QProcess::startDetached(path, updaterArguments(identity, beta), tool.absolutePath());
}

}  // namespace tavrisk
