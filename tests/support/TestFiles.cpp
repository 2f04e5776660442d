/*
 * Small helpers for tests: whole-file reads, GBK encoding of expected log texts, and a sleeping
 * poll loop.
 */
#include "TestFiles.h"

#include "base/GbkText.h"

#include <QFile>
#include <QThread>

namespace tavrisk::test {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray gbk(const char* utf8Text) {
    return toGbk(QString::fromUtf8(utf8Text));
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    // The condition is tested once more at the timeout, so a timeout of 0 still tests it once;
    // with 120 ms the tests fall at 0, 50, 100 and 150 ms.
    for (int waited = 0;; waited += 50) {
        if (condition())
            return true;
        if (waited >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
}

}  // namespace tavrisk::test
