#include "platform/RuntimeDirectory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrisk {
namespace {

constexpr int kCandidates = 8;
// A socket address holds this many bytes of path before its terminator.
constexpr int kMaxSocketPath = int(sizeof(sockaddr_un::sun_path)) - 1;
// Room kept after the directory for "/" and the longest file name we make:
// "=" + 32 hex digits + ".lock" (the socket's name is shorter).
constexpr int kLongestName = 1 + 1 + 32 + 5;

bool isPrivateDirectory(const QByteArray& path, bool followLink) {
    struct stat st {};
    if ((followLink ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool exists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// The folder the candidates live in and the stem of their names.
void candidateBase(QString& base, QString& stem) {
    const int room = kMaxSocketPath - kLongestName - 16;  // 16: stem and its ".N"
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && runtime.size() <= room &&
        isPrivateDirectory(runtime, true)) {
        base = QFile::decodeName(runtime);
        stem = QStringLiteral("tavrisk");
        return;
    }
    base = QDir::cleanPath(QDir::tempPath());
    if (QFile::encodeName(base).size() > room)
        base = QStringLiteral("/tmp");
    stem = QStringLiteral("tavrisk-") + QString::number(::geteuid());
}

}  // namespace

QString instanceDirectory(bool create) {
    QString base, stem;
    candidateBase(base, stem);
    for (int i = 0; i < kCandidates; ++i) {
        const QString candidate = base + '/' + stem + (i ? '.' + QString::number(i) : QString());
        const QByteArray path = QFile::encodeName(candidate);
        if (!exists(path)) {
            if (!create)
                return {};
            // Made by us with no access for others, or by a racing instance of
            // ours; anything else is passed over like a planted folder.
            if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
                return {};
        }
        if (isPrivateDirectory(path, false))
            return candidate;
    }
    return {};
}

QString instanceFileName(const QString& instanceId) {
    const QByteArray bytes = instanceId.toUtf8();
    QString name;
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
            name += QLatin1Char(c);
        else
            name += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    if (name.size() + 6 <= kLongestName)  // 6: ".lock" and the "/" before it
        return name;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return QLatin1Char('=') + QString::fromLatin1(digest.left(32));
}

bool removeStaleSocket(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(bytes.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return ::unlink(bytes.constData()) == 0;
}

}  // namespace tavrisk
