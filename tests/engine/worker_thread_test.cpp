// Owned threads: the owner's release waits for the body, and the thread
// carries the name it was started with.
#include "engine/WorkerThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace tavrisk {
namespace {

TEST(WorkerThread, ReleaseWaitsForTheBodyToReturn) {
    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    std::atomic<bool> bodyDone{false};
    {
        WorkerThread thread("waiter", [&] {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [&] { return release; });
            bodyDone = true;
        });
        EXPECT_TRUE(thread.running());
        {
            std::lock_guard<std::mutex> guard(lock);
            release = true;
        }
        wake.notify_all();
    }  // the destructor joins
    EXPECT_TRUE(bodyDone);
}

TEST(WorkerThread, CarriesItsNameCutToTheKernelLimit) {
    struct Case { const char* given; const char* seen; };
    const Case cases[] = {{"encoder", "encoder"}, {"a-very-long-thread-name", "a-very-long-thr"}};
    for (const Case& c : cases) {
        std::string seen;
        WorkerThread thread(c.given, [&seen] {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            seen = name;
        });
        thread.join();
        EXPECT_FALSE(thread.running());
        EXPECT_EQ(seen, c.seen);
    }
}

TEST(WorkerThread, MovedThreadIsJoinedByItsNewOwner) {
    std::atomic<int> runs{0};
    WorkerThread first("first", [&] { ++runs; });
    WorkerThread second;
    second = std::move(first);
    EXPECT_FALSE(first.running());
    second.join();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace tavrisk
