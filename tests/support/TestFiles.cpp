#include "TestFiles.h"

#include <QFile>
#include <QTextCodec>

namespace tavrisk::test {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray gbk(const char* utf8Text) {
    return QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8(utf8Text));
}

}  // namespace tavrisk::test
