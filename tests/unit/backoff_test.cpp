#include "sys/backoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovira {
namespace {

using std::chrono::milliseconds;

TEST(Backoff, DoublesFromTheFirstPauseUpToTheMostAndStartsOverAfterASuccess) {
  Backoff b(milliseconds(1000), milliseconds(60000));
  std::vector<long long> pauses;
  for (int i = 0; i < 9; ++i) pauses.push_back(b.nextPause().count());
  EXPECT_EQ(pauses, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
  b.succeeded();
  EXPECT_EQ(b.nextPause(), milliseconds(1000));
  EXPECT_EQ(b.nextPause(), milliseconds(2000));
}

}  // namespace
}  // namespace tovira
