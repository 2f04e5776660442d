// Reading files and log texts back in tests, and waiting for them.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace tavrisk::test {

// The whole file, or empty when it cannot be read.
QByteArray readAll(const QString& path);

// The UTF-8 text as the run log writes its fixed texts: GBK.
QByteArray gbk(const char* utf8Text);

// Polls `condition` every 50 ms until it holds or `timeoutMs` passed.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

}  // namespace tavrisk::test
