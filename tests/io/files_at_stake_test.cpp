// A program that ends its process itself settles the files first: it waits for the moments at stake
// under way, and no flip starts one afterwards. Each case runs in a child of its own, for settling
// lasts as long as the process.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <corvane/files_at_stake.h>

#include "child_process.h"
#include "file_at_stake.h"
#include "test_file_scope.h"

using namespace testing_support;

namespace CORVANE_TEST_FILE {

using namespace std::chrono_literals;

void WaitFor(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::sleep_for(1ms);
}

// The child's answer (it ends with _exit, threads held for good and all): 0 when all held, else
// the number of the first check that failed.
int Settled(int (*work)()) { return RunInChild(ChildSetup{}, work).value_or(-1); }

TEST(FilesAtStake, SettlingWaitsForTheMomentUnderWayAndHoldsTheNextForGood) {
    EXPECT_EQ(Settled([] {
                  std::atomic<bool> marked = false;
                  std::atomic<bool> released = false;
                  std::thread writer([&] {
                      corvane::FileAtStake stake;
                      marked = true;
                      std::this_thread::sleep_for(100ms);
                      released = true;
                  });
                  WaitFor(marked);
                  corvane::SettleFilesForExit();
                  if (!released) return 1;
                  writer.join();

                  std::atomic<bool> entered = false;
                  std::thread late([&] {
                      const corvane::FileAtStake stake;
                      entered = true;
                  });
                  late.detach();
                  std::this_thread::sleep_for(100ms);
                  return entered ? 2 : 0;
              }),
              0);
}

// A thread at stake that reaches a second moment (the name given to a finished file it wrote) is not
// held there: settling waits for it, it would wait for settling.
TEST(FilesAtStake, AMomentWithinAnotherOfTheSameThreadGoesOn) {
    EXPECT_EQ(Settled([] {
                  std::atomic<bool> marked = false;
                  std::atomic<bool> settling = false;
                  std::atomic<bool> nestedEntered = false;
                  std::thread writer([&] {
                      const corvane::FileAtStake outer;
                      marked = true;
                      WaitFor(settling);
                      std::this_thread::sleep_for(50ms);
                      const corvane::FileAtStake inner;
                      nestedEntered = true;
                  });
                  WaitFor(marked);
                  settling = true;
                  corvane::SettleFilesForExit();
                  writer.join();
                  return nestedEntered ? 0 : 1;
              }),
              0);
}

TEST(FilesAtStake, SettlingWithNothingAtStakeReturnsAtOnce) {
    EXPECT_EQ(Settled([] {
                  corvane::SettleFilesForExit();
                  return 0;
              }),
              0);
}

}  // namespace CORVANE_TEST_FILE
