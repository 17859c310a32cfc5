#include "core/copy_file.h"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) {
  EXPECT_EQ(tressel::core::kCopyBlockSize, 8194u);
}
