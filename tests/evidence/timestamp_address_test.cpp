// Which addresses can name a time-stamping server: the one rule the settings
// dialog refuses by and the request itself keeps to.
#include "evidence/TrustedTimestamp.h"

#include <gtest/gtest.h>

namespace tavrisk {
namespace {

TEST(TimestampServerAddress, HttpWithAHostOnly) {
    struct Case {
        const char* address;
        bool taken;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8318/tsa", true},
        {"http://tsa.example.org", true},
        {"HTTP://tsa.example.org/", true},
        {"http://[::1]:8318/", true},
        {"https://tsa.example.org/", false},  // the reply is signed; OpenSSL's client here speaks http only
        {"http://", false},
        {"http:///tsa", false},
        {"http:/tsa", false},
        {"tsa.example.org", false},
        {"ftp://tsa.example.org", false},
        {"http://tsa example.org/", false},
        {" http://tsa.example.org", false},  // the caller trims
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTimestampServerAddress(QString::fromLatin1(c.address)), c.taken) << c.address;
}

// An address the rule refuses is not asked at all, and the reason says why.
TEST(TimestampServerAddress, RequestToARefusedAddressSaysWhy) {
    const QByteArray digest(32, '\1');
    const TimestampReply https = requestTimestamp(QStringLiteral("https://127.0.0.1:1/"), digest, 1);
    EXPECT_TRUE(https.der.isEmpty());
    EXPECT_TRUE(https.problem.startsWith("https is not used for time-stamping")) << https.problem.toStdString();
    const TimestampReply hostless = requestTimestamp(QStringLiteral("http:///tsa"), digest, 1);
    EXPECT_TRUE(hostless.der.isEmpty());
    EXPECT_TRUE(hostless.problem.contains("is not http:// with a host")) << hostless.problem.toStdString();
}

}  // namespace
}  // namespace tavrisk
