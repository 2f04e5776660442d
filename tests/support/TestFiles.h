// Reading files and log texts back in tests.
#pragma once

#include <QByteArray>
#include <QString>

namespace tavrisk::test {

// The whole file, or empty when it cannot be read.
QByteArray readAll(const QString& path);

// The UTF-8 text as the run log writes its fixed texts: GBK.
QByteArray gbk(const char* utf8Text);

}  // namespace tavrisk::test
