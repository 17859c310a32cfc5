/*
 * Checks that a window dragged to less than 10 pixels from an edge of the work area, on either
 * side of it, is moved onto that edge and keeps its size. A table of drags runs through one
 * parameterised test against a fixed work area. Two further tests bring areas of their own, for
 * windows near two opposite edges at once and for an area away from the origin. Rectangles are
 * given as left, top, right and bottom coordinates, not as width and height.
 */
#include "core/geometry/screen_snap.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tressel::core {
namespace {

// A 1920 x 1040 work area (a task bar of 40 pixels below it) and a 663 x 650 window.
constexpr ScreenRect kWorkArea{0, 0, 1920, 1040};
constexpr int kWidth = 663;
constexpr int kHeight = 650;

// WindowAt(9, 300) is {9, 300, 672, 950}; both corners move together, so the size stays the same.
constexpr ScreenRect WindowAt(int left, int top) {
  return ScreenRect{left, top, left + kWidth, top + kHeight};
}

struct SnapCase {
  std::string name;
  ScreenRect dragged_to;
  ScreenRect comes_to_rest;
};

class SnapToWorkAreaTest : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapToWorkAreaTest, MovesNearEdgesOntoTheWorkArea) {
  const SnapCase& c = GetParam();
  EXPECT_EQ(SnapToWorkArea(c.dragged_to, kWorkArea), c.comes_to_rest);
}

// 9 pixels is the last distance that snaps and 10 the first that does not. For the right edge,
// left 1248 puts the right side at 1911, 9 short of 1920, and the window comes to rest at left
// 1257. The other coordinate, 300 or 500, keeps the window at least 90 pixels from the edges not
// under test; the corner rows snap on both axes.
INSTANTIATE_TEST_SUITE_P(
    EdgeDistances, SnapToWorkAreaTest,
    ::testing::Values(
        SnapCase{"left_9_inside", WindowAt(9, 300), WindowAt(0, 300)},
        SnapCase{"left_9_outside", WindowAt(-9, 300), WindowAt(0, 300)},
        SnapCase{"left_10_inside", WindowAt(10, 300), WindowAt(10, 300)},
        SnapCase{"left_10_outside", WindowAt(-10, 300), WindowAt(-10, 300)},
        SnapCase{"left_1_inside", WindowAt(1, 300), WindowAt(0, 300)},
        SnapCase{"left_on_edge", WindowAt(0, 300), WindowAt(0, 300)},
        SnapCase{"top_9_inside", WindowAt(500, 9), WindowAt(500, 0)},
        SnapCase{"top_9_outside", WindowAt(500, -9), WindowAt(500, 0)},
        SnapCase{"top_10_inside", WindowAt(500, 10), WindowAt(500, 10)},
        SnapCase{"top_10_outside", WindowAt(500, -10), WindowAt(500, -10)},
        SnapCase{"right_9_inside", WindowAt(1920 - kWidth - 9, 300), WindowAt(1920 - kWidth, 300)},
        SnapCase{"right_9_outside", WindowAt(1920 - kWidth + 9, 300), WindowAt(1920 - kWidth, 300)},
        SnapCase{"right_10_inside", WindowAt(1920 - kWidth - 10, 300),
                 WindowAt(1920 - kWidth - 10, 300)},
        SnapCase{"right_10_outside", WindowAt(1920 - kWidth + 10, 300),
                 WindowAt(1920 - kWidth + 10, 300)},
        SnapCase{"bottom_9_inside", WindowAt(500, 1040 - kHeight - 9),
                 WindowAt(500, 1040 - kHeight)},
        SnapCase{"bottom_9_outside", WindowAt(500, 1040 - kHeight + 9),
                 WindowAt(500, 1040 - kHeight)},
        SnapCase{"bottom_10_inside", WindowAt(500, 1040 - kHeight - 10),
                 WindowAt(500, 1040 - kHeight - 10)},
        SnapCase{"bottom_10_outside", WindowAt(500, 1040 - kHeight + 10),
                 WindowAt(500, 1040 - kHeight + 10)},
        SnapCase{"corner_top_left", WindowAt(-5, 7), WindowAt(0, 0)},
        SnapCase{"corner_bottom_right", WindowAt(1920 - kWidth + 3, 1040 - kHeight - 4),
                 WindowAt(1920 - kWidth, 1040 - kHeight)},
        SnapCase{"middle_of_the_screen", WindowAt(600, 200), WindowAt(600, 200)}),
    tressel::test::CaseName());

// A window nearly as wide as the work area is near both side edges: the right
// edge is tested after the left one and wins.
TEST(SnapToWorkArea, OnOneAxisTheLaterEdgeWins) {
  const ScreenRect area{0, 0, 1000, 800};
  // The left side is 5 from 0 and the right side, 997, is 3 from 1000. Even after a move to left 0
  // the right side, 992, is still within reach, so the window ends at left 1000 - 992 = 8.
  const ScreenRect window{5, 100, 5 + 992, 400};
  EXPECT_EQ(SnapToWorkArea(window, area), (ScreenRect{8, 100, 1000, 400}));
  const ScreenRect tall{100, 3, 400, 3 + 795};
  // The same on the vertical axis: the bottom wins, and the top ends at 800 - 795 = 5.
  EXPECT_EQ(SnapToWorkArea(tall, area), (ScreenRect{100, 5, 400, 800}));
}

// The work area need not start at the origin: a second monitor or a task bar at
// the top or the left.
TEST(SnapToWorkArea, FollowsAWorkAreaAwayFromTheOrigin) {
  const ScreenRect area{1920, 30, 1920 + 1280, 1024};
  // Left is 5 and top 8 away from the area's own corner, so both snap.
  EXPECT_EQ(SnapToWorkArea(ScreenRect{1925, 38, 2025, 138}, area),
            (ScreenRect{1920, 30, 2020, 130}));
  // 20 pixels outside the left edge is too far, so a window lying across two monitors stays there.
  EXPECT_EQ(SnapToWorkArea(ScreenRect{1900, 500, 2000, 600}, area),
            (ScreenRect{1900, 500, 2000, 600}));
}

}  // namespace
}  // namespace tressel::core
