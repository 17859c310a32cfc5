#include "core/copy_run.h"
#include <gtest/gtest.h>
TEST(DestinationPath, Joins) {
  EXPECT_EQ(tressel::core::DestinationPath("/a/", "/x/y.txt"), "/a/y.txt");
}
