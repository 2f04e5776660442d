/*
 * Builds crash-report text in a caller-owned buffer. FixedText appends characters up to capacity
 * minus one, keeps the text NUL-terminated and records in a flag that something was dropped. The
 * number formatters build their digits in small local arrays and pass them to append.
 * civilTimeFromSeconds turns a seconds count into calendar fields, and buildCrashReportName joins
 * a prefix and those fields into a file name, refusing it when any part overflowed.
 */
#include "platform/CrashReportText.h"

namespace tavrisk {

FixedText::FixedText(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {
    // With zero capacity not even the terminator fits, so the buffer is never written and counts
    // as overflowed from the start.
    if (capacity_ > 0)
        buffer_[0] = '\0';
    else
        overflowed_ = true;
}

void FixedText::clear() {
    size_ = 0;
    overflowed_ = capacity_ == 0;
    if (capacity_ > 0)
        buffer_[0] = '\0';
}

FixedText& FixedText::append(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        // With capacity 8, appending "abcdefghij" keeps "abcdefg" plus the terminator and sets
        // overflowed; the flag stays set until clear.
        if (size_ + 1 >= capacity_) {  // keep room for the terminator
            overflowed_ = true;
            break;
        }
        buffer_[size_++] = text[i];
    }
    if (capacity_ > 0)
        buffer_[size_] = '\0';
    return *this;
}

FixedText& FixedText::append(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return append(text, length);
}

FixedText& FixedText::appendDecimal(unsigned long long value, int minDigits) {
    char digits[24];
    int count = 0;
    // Digits come out lowest first and are reversed below. For 7 with minDigits 2 this gives "70",
    // which becomes "07"; 24 slots hold the 20 digits of any 64-bit value, and larger minDigits is
    // capped there.
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < int(sizeof digits));
    while (count < minDigits && count < int(sizeof digits))
        digits[count++] = '0';
    char ordered[24];
    for (int i = 0; i < count; ++i)
        ordered[i] = digits[count - 1 - i];
    return append(ordered, std::size_t(count));
}

FixedText& FixedText::appendSigned(long long value) {
    if (value < 0) {
        append("-", 1);
        // Negating in unsigned arithmetic gives the magnitude even for the most negative value,
        // where negating the signed value would overflow.
        return appendDecimal(0ULL - static_cast<unsigned long long>(value));
    }
    return appendDecimal(static_cast<unsigned long long>(value));
}

FixedText& FixedText::appendHex(unsigned long long value, int digits) {
    static const char kHex[] = "0123456789abcdef";
    char text[2 + 16] = {'0', 'x'};
    if (digits < 1)
        digits = 1;
    if (digits > 16)
        digits = 16;
    // Fixed width: digits above the requested count are dropped, so 0x1234 with 2 digits gives
    // "0x34".
    for (int i = 0; i < digits; ++i)
        text[2 + digits - 1 - i] = kHex[(value >> (4 * i)) & 0xf];
    return append(text, std::size_t(2 + digits));
}

// Days since 1970-01-01 to a proleptic Gregorian date, by 400-year eras.
CivilTime civilTimeFromSeconds(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Floor division, so that -1 becomes day -1 at 86399 seconds (23:59:59) rather than day 0 with
    // a negative remainder.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;  // shift the epoch to 0000-03-01
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // Years run from March 1, so a leap day falls at the end of the year; January and February
    // then belong to the next year, hence the +1 below. For 0 seconds: era 4, dayOfEra 135080,
    // yearOfEra 369, dayOfYear 306, monthFromMarch 10, giving day 1, month 1, year 1970.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {int(year), month, day, int(rest / 3600), int(rest % 3600 / 60), int(rest % 60)};
}

bool buildCrashReportName(FixedText& name, const char* prefix, const CivilTime& t) {
    name.clear();
    name.append(prefix).append("-");
    name.appendDecimal(unsigned(t.year), 4).appendDecimal(unsigned(t.month), 2).appendDecimal(unsigned(t.day), 2);
    name.append("-");
    name.appendDecimal(unsigned(t.hour), 2).appendDecimal(unsigned(t.minute), 2).appendDecimal(unsigned(t.second), 2);
    name.append(".dmp");
    // A cut-off name is cleared rather than returned, so no report is ever written under a
    // truncated path.
    if (name.overflowed()) {
        name.clear();
        return false;
    }
    return true;
}

}  // namespace tavrisk
