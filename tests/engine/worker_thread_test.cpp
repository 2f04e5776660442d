// Owned threads: the owner's release waits for the body, and the thread
// carries the name it was started with.
#include "engine/WorkerThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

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

// A worker's loop thread has one joiner, its owner; anyone may ask meanwhile
// whether it runs, and learns it no longer does once the owner has joined.
TEST(LoopThread, RunsFromStartUntilItsOwnerJoins) {
    LoopThread loop;
    EXPECT_FALSE(loop.started());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    loop.start("loop-test", [released] { released.wait(); });
    EXPECT_TRUE(loop.started());
    std::atomic<bool> sawTheEnd{false};
    std::thread asker([&] {
        while (loop.started())
            std::this_thread::yield();
        sawTheEnd = true;
    });
    release.set_value();
    loop.join();
    asker.join();
    EXPECT_TRUE(sawTheEnd);
    EXPECT_FALSE(loop.started());
    loop.join();  // a second join finds nothing to wait for
}

}  // namespace
}  // namespace tavrisk
