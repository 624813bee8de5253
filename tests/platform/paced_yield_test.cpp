// The pacer yields by elapsed time, whatever the number of blocks between two yields.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/paced_yield.h"
#include "support/watching_loop.h"

namespace kelvora::platform {
namespace {

using std::chrono::milliseconds;

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  PacedYield::Clock function() {
    return [this] { return now; };
  }
};

TEST(PacedYield, YieldsOncePerIntervalNotPerBlock) {
  testing::WatchingLoop loop;
  FakeClock clock;
  PacedYield pace(loop, milliseconds(30), clock.function());
  for (int i = 0; i < 100; ++i) pace();  // no time passed
  EXPECT_EQ(loop.yields, 0);
  clock.now += milliseconds(29);
  pace();
  EXPECT_EQ(loop.yields, 0);
  clock.now += milliseconds(1);
  pace();
  pace();
  EXPECT_EQ(loop.yields, 1);
  clock.now += milliseconds(95);  // a long block: one yield, not three
  pace();
  EXPECT_EQ(loop.yields, 2);
}

TEST(PacedYield, BlocksCoverEveryIndexOnceInOrder) {
  testing::WatchingLoop loop;
  FakeClock clock;
  PacedYield pace(loop, milliseconds(30), clock.function());
  for (const std::int64_t count : {0, 1, 9, 10, 11, 25}) {
    std::vector<std::int64_t> seen;
    inPacedBlocks(count, 10, pace, [&](std::int64_t begin, std::int64_t end) {
      EXPECT_LE(end - begin, 10);
      for (std::int64_t i = begin; i < end; ++i) seen.push_back(i);
      clock.now += milliseconds(40);
    });
    ASSERT_EQ(static_cast<std::int64_t>(seen.size()), count);
    for (std::int64_t i = 0; i < count; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
  }
  EXPECT_EQ(loop.yields, 1 + 1 + 1 + 2 + 3);  // one yield after each 40 ms block
}

TEST(PacedYield, NowYieldsAtOnceAndStartsTheIntervalAgain) {
  testing::WatchingLoop loop;
  FakeClock clock;
  PacedYield pace(loop, milliseconds(30), clock.function());
  clock.now += milliseconds(20);
  pace.now();
  EXPECT_EQ(loop.yields, 1);
  clock.now += milliseconds(20);
  pace();  // 20 ms after the yield, not 40 after the start
  EXPECT_EQ(loop.yields, 1);
  clock.now += milliseconds(10);
  pace();
  EXPECT_EQ(loop.yields, 2);
}

}  // namespace
}  // namespace kelvora::platform
