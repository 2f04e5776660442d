/*
 * Converts between QString and GBK bytes through whichever converter the Qt version at build time
 * offers, falling back to UTF-8 both ways when no GBK converter exists.
 */
#include "base/GbkText.h"

#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QStringDecoder>
#include <QStringEncoder>
#else
#include <QTextCodec>
#endif

namespace tavrisk {

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
// (A converter keeps state between calls, so each call gets its own.)
QByteArray toGbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.isValid() ? QByteArray(encoder.encode(text)) : text.toUtf8();
}

QString fromGbk(const QByteArray& bytes) {
    QStringDecoder decoder("GBK");
    return decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromUtf8(bytes);
}
#else
namespace {

QTextCodec* gbk() {
    // Looked up once on the first call and shared; a null result is kept as well, so the UTF-8
    // fallback then holds for the whole run.
    static QTextCodec* const codec = QTextCodec::codecForName("GBK");
    return codec;
}

}  // namespace

QByteArray toGbk(const QString& text) { return gbk() ? gbk()->fromUnicode(text) : text.toUtf8(); }

QString fromGbk(const QByteArray& bytes) { return gbk() ? gbk()->toUnicode(bytes) : QString::fromUtf8(bytes); }
#endif

}  // namespace tavrisk
