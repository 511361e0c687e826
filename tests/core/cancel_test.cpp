/*
 * Checks the cancellation primitives. A CancelToken's SleepFor reports whether it slept the full
 * time or was cut short by a stop request. StopAndJoin wakes a worker in the middle of a long
 * sleep. CurrentThreadToken is null on the test thread and set inside a worker.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "core/cancel.h"

using namespace lanxi;

TEST(CancelToken, StopEndsAWaitEarly) {
  WorkerThread worker;
  std::atomic<bool> finishedWait{false};
  std::atomic<bool> wroteAfterStop{false};
  auto started = std::chrono::steady_clock::now();
  worker.Start([&](const CancelToken& token) {
    // SleepFor returns true only when it slept the whole time. A stop request makes it return
    // false early, so the flag below stays unset.
    bool completed = token.SleepFor(60000);
    finishedWait = true;
    if (completed) wroteAfterStop = true;  // a stopped worker touches nothing
  });
  worker.StopAndJoin();
  EXPECT_TRUE(finishedWait);
  EXPECT_FALSE(wroteAfterStop);
  // The worker asked for a 60 s sleep. Finishing within 10 s shows that StopAndJoin cut it short
  // instead of waiting it out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(CancelToken, UnstoppedSleepCompletes) {
  CancelToken token;
  EXPECT_TRUE(token.SleepFor(1));
  token.RequestStop();
  // Once stop has been requested, even a 1 ms sleep reports false.
  EXPECT_FALSE(token.SleepFor(1));
  EXPECT_TRUE(token.StopRequested());
}

TEST(CancelToken, WorkerSeesItsOwnTokenAndOthersSeeNone) {
  EXPECT_EQ(CurrentThreadToken(), nullptr);
  WorkerThread worker;
  std::atomic<bool> sawOwn{false};
  worker.Start([&](const CancelToken& token) {
    sawOwn = CurrentThreadToken() != nullptr;
    token.SleepFor(60000);
  });
  worker.StopAndJoin();
  EXPECT_TRUE(sawOwn);
}
