// The run log: one plain-text file per program run in the data directory.
//
// A line is built from pieces.  Fixed texts written in the source (const char*,
// UTF-8 in this file set) go to disk in GBK; values from Qt strings go in UTF-8;
// QByteArray values go as they are; integers in decimal.  Utf8Text marks the few
// fixed texts that are kept in UTF-8 on disk.
//
// Every thread assembles its line privately and hands it over whole at logEnd(),
// so lines from different threads never interleave.  After closeRunLog() any
// further write is dropped.
//
// A line that one thread repeats right away (a device failing over and over)
// is written twice; further repeats are counted and written as that line with
// " (repeated N times)" at its end, stamped with the last repeat's time.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <type_traits>

namespace tavrisk {

// Tags, each with its trailing blank.
inline constexpr const char* kInfo = "[info] ";
inline constexpr const char* kInfoUpper = "[INFO] ";
inline constexpr const char* kNotice = "[notice] ";
inline constexpr const char* kWarning = "[warning] ";
inline constexpr const char* kWarring = "[warring] ";
inline constexpr const char* kErr = "[err] ";
inline constexpr const char* kError = "[ERROR] ";
inline constexpr const char* kException = "[exception] ";
inline constexpr const char* kOk = "[OK] ";
inline constexpr const char* kDone = "[done] ";

// A fixed text that is written in UTF-8 instead of GBK.
struct Utf8Text {
    const char* text;
};

void logTimestamp();
void logPiece(const QByteArray& bytes);     // raw bytes, no conversion
void logNumber(std::int64_t value);
void logEnd();
void closeRunLog();

// The fixed text converted to the log's GBK encoding.
QByteArray gbkText(const char* utf8Text);

// Path of the file the log writes to (empty until opened).
QString runLogPath();

namespace detail {
inline void logArg(const char* fixedText) { logPiece(gbkText(fixedText)); }
inline void logArg(Utf8Text t) { logPiece(QByteArray(t.text)); }
inline void logArg(const QString& value) { logPiece(value.toUtf8()); }
inline void logArg(const QByteArray& value) { logPiece(value); }
inline void logArg(const std::string& value) { logPiece(QByteArray::fromStdString(value)); }
template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
inline void logArg(T value) { logNumber(static_cast<std::int64_t>(value)); }
}  // namespace detail

// One whole line: timestamp, tag, then each piece in order.
template <typename... Pieces>
void logLine(const char* tag, const Pieces&... pieces) {
    logTimestamp();
    logPiece(QByteArray(tag));
    (detail::logArg(pieces), ...);
    logEnd();
}

}  // namespace tavrisk
