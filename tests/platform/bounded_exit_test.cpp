// The bound on the last step of a run: a teardown that hangs ends with the
// run's status and says so, whether or not a thread can be started to watch
// it; one that ends in time is not cut short afterwards.
#include "TestServices.h"

#include <gtest/gtest.h>

namespace tavrisk::test {
namespace {

const char kGivingUp[] = "tavrisk: the display does not answer; ending without waiting for it\n";

struct Case {
    const char* threads;
    const char* teardown;
    int status;
};

class BoundedTeardown : public ::testing::TestWithParam<Case> {};

TEST_P(BoundedTeardown, EndsWithTheRunsStatus) {
    const Case c = GetParam();
    QByteArray err;
    const int status = runProgram(BOUNDED_EXIT_CHILD, {c.threads, c.teardown}, nullptr, &err, 10000);
    EXPECT_EQ(status, c.status) << err.toStdString();
    EXPECT_EQ(err.contains(kGivingUp), c.status == 7) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Teardowns, BoundedTeardown,
                         ::testing::Values(Case{"threads", "hang", 7}, Case{"starved", "hang", 7},
                                           Case{"threads", "quick", 0}, Case{"starved", "quick", 0}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.threads) + "_" + info.param.teardown;
                         });

}  // namespace
}  // namespace tavrisk::test
