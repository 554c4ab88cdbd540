// The program starts with as many open files as the system lets it have, whatever soft limit
// the session gave it.
#include "platform/open_file_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

TEST(OpenFileLimit, TheSoftLimitRisesToTheHardOne) {
  rlimit antes{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &antes), 0);
  if (antes.rlim_max <= 64) GTEST_SKIP() << "hard limit " << antes.rlim_max;
  rlimit bajo = antes;
  bajo.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &bajo), 0);

  EXPECT_EQ(platform::RaiseOpenFileLimit(), antes.rlim_max);
  rlimit ahora{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &ahora), 0);
  EXPECT_EQ(ahora.rlim_cur, antes.rlim_max);
  EXPECT_EQ(ahora.rlim_max, antes.rlim_max);
  EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &antes), 0);
}

}  // namespace
