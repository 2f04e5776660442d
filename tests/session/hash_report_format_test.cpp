// Duration texts and the file names a split recording leaves behind.
#include "session/HashReport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavrisk;

TEST(HashReportFormat, DurationText) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {59, "00:00:59"},
        {60, "00:01:00"},
        {3599, "00:59:59"},
        {3600, "01:00:00"},
        {3 * 3600 + 25 * 60 + 7, "03:25:07"},
        {359999, "99:59:59"},          // last value with two hour digits
        {360000, "100:00:00"},         // 100 hours
        {3599999, "999:59:59"},
        {3600000, "1000:00:00"},       // 1000 hours
        {36000000, "10000:00:00"},     // hours are never cut short
        // A negative count is a fault before the report: never "00:00:-5"
        // or "-1:59:55", a time of nothing instead.
        {-5, "00:00:00"},
        {-3600, "00:00:00"},
        {std::numeric_limits<std::int64_t>::min(), "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDuration(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(HashReportFormat, FilesOfASplitRecording) {
    EXPECT_EQ(recordingFilePaths("/v/a.mkv", 1), QStringList{"/v/a.mkv"});
    EXPECT_EQ(recordingFilePaths("/v/a.mkv", 0), QStringList{"/v/a.mkv"});
    EXPECT_EQ(recordingFilePaths("/v/a_2.mp4", 3), (QStringList{"/v/a.mp4", "/v/a_1.mp4", "/v/a_2.mp4"}));
    EXPECT_EQ(recordingFilePaths("/v.d/a_1", 2), (QStringList{"/v.d/a", "/v.d/a_1"}));
    const QStringList eleven = recordingFilePaths("/v/n_10.flv", 11);
    ASSERT_EQ(eleven.size(), 11);
    EXPECT_EQ(eleven.first(), "/v/n.flv");
    EXPECT_EQ(eleven.last(), "/v/n_10.flv");
    // A last name that does not follow the split scheme tells nothing more.
    EXPECT_EQ(recordingFilePaths("/v/a_7.mkv", 3), QStringList{"/v/a_7.mkv"});
}
