// Text in GBK, the encoding of the run log's fixed texts and of the program
// copies' output the tests read.  Qt 5 converts through its codecs, Qt 6
// through its string converters (backed by ICU for GBK).  Where the toolkit
// knows no GBK, text stays in UTF-8.
#pragma once

#include <QByteArray>
#include <QString>

namespace tavrisk {

QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes);

}  // namespace tavrisk
