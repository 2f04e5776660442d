/*
 * Checks the two status-text formatters against tables of input and expected text. Sizes given in
 * KB switch to MB and then G at each factor of 1024, with one decimal. Elapsed time prints as
 * hours:minutes:seconds, followed by "/size" unless the stream flag is set.
 */
#include "session/StatusText.h"

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

struct SizeCase {
    double kiloBytes;
    const char* text;
};

TEST(SessionStatusText, FormatSizeSwitchesUnitsAtEach1024) {
    const SizeCase cases[] = {
        {0, "0KB"},
        {1023, "1023KB"},
        {1024, "1.0MB"},
        {1536, "1.5MB"},
        {1024.0 * 1024 - 1, "1024.0MB"},  // one decimal rounds up, the unit stays
        {1024.0 * 1024, "1.0G"},
        {1.5 * 1024 * 1024, "1.5G"},
        {3000.0 * 1024 * 1024, "3000.0G"},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(formatSize(c.kiloBytes), QString::fromLatin1(c.text)) << c.kiloBytes;
}

struct StatusCase {
    std::int64_t elapsedMs;
    bool stream;
    std::int64_t sizeKB;
    const char* text;
};

TEST(SessionStatusText, TimeAndSizeText) {
    // Milliseconds are cut, not rounded: 359'999'999 ms is 359999 s, which is 99 h 59 min 59 s.
    // Hours keep two digits until they reach 100, then widen.
    const StatusCase cases[] = {
        {0, false, 0, "00:00:00/0KB"},
        {999, true, 0, "00:00:00"},
        {59'999, true, 0, "00:00:59"},
        {61'000, false, 2048, "00:01:01/2.0MB"},
        {3'600'000, true, 0, "01:00:00"},
        {359'999'999, true, 0, "99:59:59"},
        {359'999'000, false, 1023, "99:59:59/1023KB"},
        {360'000'000, false, 1023, "100:00:00/1023KB"},
        {360'000'000, true, 0, "100:00:00"},
        {3'599'999'000, true, 0, "999:59:59"},
    };
    for (const StatusCase& c : cases)
        EXPECT_EQ(formatStatusText(c.elapsedMs, c.stream, c.sizeKB), QString::fromLatin1(c.text))
            << c.elapsedMs;
}

}  // namespace
}  // namespace tavrisk
