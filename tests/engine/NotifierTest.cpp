/*
 * Drives ILNotifier with a real kernel notice, raised by writing to the uevent file of loop0, and
 * checks that the removal callback names the device and that an unprompted notifier calls nothing.
 */
#include "engine/ILNotifier.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>

using namespace mavora;

TEST(Notifier, HearsAChangeOfAWatchedDeviceAndStopsCleanly) {
    std::ifstream probe("/sys/block/loop0/uevent");
    if (!probe)
        GTEST_SKIP() << "no /sys/block/loop0 to send a change notice for";
    ILNotifier notifier("kernel", "loop0");
    std::mutex mutex;
    std::condition_variable heard;
    std::string removed;
    notifier.onRemoval = [&](std::string device) {
        std::lock_guard lock(mutex);
        removed = device;
        heard.notify_all();
    };
    if (!notifier.createWindow())
        GTEST_SKIP() << "device notices cannot be read here";
    EXPECT_TRUE(notifier.createWindow()); // a second start changes nothing
    std::ofstream("/sys/block/loop0/uevent") << "change";
    // The write comes before the lock, so the notice may already have been heard; the wait tests
    // its predicate first and does not miss it.
    std::unique_lock lock(mutex);
    // A kernel notice carries no medium: it reads as the medium having gone.
    EXPECT_TRUE(heard.wait_for(lock, std::chrono::seconds(60), [&] { return !removed.empty(); }));
    EXPECT_EQ(removed, "loop0");
}

TEST(Notifier, WithoutAnyNoticeNothingIsCalled) {
    int calls = 0;
    {
        ILNotifier notifier;
        notifier.onArrival = [&](std::string) { ++calls; };
        notifier.onRemoval = [&](std::string) { ++calls; };
        notifier.createWindow();
    }
    // Read after the block has destroyed the notifier, so a call during its shutdown would count
    // too.
    EXPECT_EQ(calls, 0);
}
