#include "option_error.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionError, EachHostSpellsTheOptionsItsOwnWay) {
  const radioprop::option_error e("{hops} must hold whole numbers from 1 to {max_hops} (3)");
  EXPECT_STREQ(e.what(), "opts.hops must hold whole numbers from 1 to opts.max_hops (3)");
  EXPECT_EQ(e.spelled(""), "hops must hold whole numbers from 1 to max_hops (3)");
  EXPECT_EQ(e.option(), "hops");
  // A text about plain inputs, or with an unclosed brace, passes unchanged.
  for (const char* plain : {"elev and f must not be empty", "f must lie in (0, 100] MHz {"}) {
    const radioprop::option_error p(plain);
    EXPECT_STREQ(p.what(), plain);
    EXPECT_EQ(p.spelled(""), plain);
    EXPECT_EQ(p.option(), "");
  }
}

}  // namespace
