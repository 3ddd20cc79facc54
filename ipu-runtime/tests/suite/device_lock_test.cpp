/*
 * Checks that device() hands out one guard at a time, and that the lock a guard takes is released
 * even when its holder leaves by an exception.
 */
#include "device_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace hardware_suite {
namespace {

using namespace std::chrono_literals;

TEST(DeviceLock, SecondHolderWaitsForTheFirstToRelease) {
    std::atomic<bool> first_released = false;
    std::atomic<bool> second_saw_release = false;
    // Held in an optional so that reset() releases the guard while the test still runs.
    auto first = std::make_optional(device());
    EXPECT_GE(held_device_lock_file(), 0) << "the machine-wide file lock is held too";
    std::thread second([&] {
        const DeviceGuard guard = device();
        // The flag is read only after device() returns, so seeing true proves the thread waited
        // until first_released was set.
        second_saw_release = first_released.load();
    });
    // Gives the thread time to reach device() and block behind the first guard.
    std::this_thread::sleep_for(100ms);
    first_released = true;
    first.reset();
    second.join();
    EXPECT_TRUE(second_saw_release);
}

TEST(DeviceLock, ACaseThatFailsWhileHoldingItLeavesItUsable) {
    EXPECT_THROW(
        {
            const DeviceGuard guard = device();
            throw std::runtime_error("case failed");
        },
        std::runtime_error);
    std::thread next([] { const DeviceGuard guard = device(); });
    next.join();
    // try_lock succeeding shows that nothing still holds DEVICE after the thrown case and the
    // later thread.
    EXPECT_TRUE(DEVICE.try_lock());
    DEVICE.unlock();
}

}  // namespace
}  // namespace hardware_suite
