// Text building for crash reports.  Everything here runs inside a fatal
// signal handler: no allocation, no locale, no library call that may take a
// lock, and nothing ever written past the caller's buffer.
#pragma once

#include <cstddef>

namespace tavrisk {

// Appends into a fixed buffer, always NUL-terminated.  Text that does not fit
// is dropped and remembered, so a caller can refuse a cut-off file name.
class FixedText {
public:
    FixedText(char* buffer, std::size_t capacity);

    FixedText& append(const char* text);
    FixedText& append(const char* text, std::size_t length);
    FixedText& appendDecimal(unsigned long long value, int minDigits = 1);
    FixedText& appendSigned(long long value);
    FixedText& appendHex(unsigned long long value, int digits = 16);  // "0x" and digits

    const char* text() const { return buffer_; }
    std::size_t size() const { return size_; }
    bool overflowed() const { return overflowed_; }
    void clear();

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    bool overflowed_ = false;
};

struct CivilTime {
    int year;
    int month;   // 1..12
    int day;     // 1..31
    int hour;
    int minute;
    int second;
};

// The calendar date and time of a count of seconds since 1970-01-01 00:00:00
// in the same zone (the caller adds the zone's offset first).
CivilTime civilTimeFromSeconds(long long seconds);

// prefix + "-YYYYMMDD-hhmmss.dmp".  False, with nothing usable in `name`, when
// the whole name does not fit.
bool buildCrashReportName(FixedText& name, const char* prefix, const CivilTime& time);

}  // namespace tavrisk
