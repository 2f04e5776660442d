/*
 * Creates a new, empty directory for one test under a shared test-scratch base, from a mkdtemp
 * pattern, so parallel runs never collide and leftovers stay in one place.
 */
#include "TestServices.h"

#include <QDir>

#include <cstdlib>
#include <stdexcept>

namespace tavrisk::test {

QString makeScratchDir(const QString& label) {
    const QByteArray build = qgetenv("TAVRISK_BUILD_DIR");
    const QString base = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) +
                         "/test-scratch";
    if (!QDir().mkpath(base)) throw std::runtime_error("cannot create " + base.toStdString());
    // mkdtemp fills in the six trailing X characters in place, so the pattern must be a writable
    // byte array that then holds the final path.
    QByteArray pattern = (base + '/' + label + "-XXXXXX").toLocal8Bit();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a scratch directory under " + base.toStdString());
    return QString::fromLocal8Bit(pattern);
}

}  // namespace tavrisk::test
