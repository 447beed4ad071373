// Bit-for-bit comparison of two traces' points.
#pragma once

#include <gtest/gtest.h>

#include "trace_ray.h"

namespace pellac::testing {

inline void expect_same_points(const ray_points& a, const ray_points& b) {
  // A fatal failure leaves only this function: with differing counts the arrays are not compared,
  // but the calling test goes on.
  ASSERT_EQ(a.point_count, b.point_count);
  EXPECT_EQ(a.group_path, b.group_path);
  EXPECT_EQ(a.phase_path, b.phase_path);
  EXPECT_EQ(a.loss, b.loss);
  EXPECT_EQ(a.ground_range, b.ground_range);
  EXPECT_EQ(a.height, b.height);
}

}  // namespace pellac::testing
