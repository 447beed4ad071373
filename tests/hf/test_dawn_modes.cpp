// The ray search at dawn, where the landing range jumps at the E-F cusp and
// where rays leave the grid: the modes and MUFs found must stay those of
// the full refinement (the table was written by it), to the search's
// tolerances. The MUFs carry the extraordinary wave's term, and the modes
// without a ray (above_muf, or between the ordinary and that MUF) were
// rewritten with it; the rays' rows are the refinement's.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "predict.h"

namespace {

struct mode_row {
  double frequency;
  int hops;
  char layer;
  int above_muf;
  double elevation, group_path, field;
};

bool same_or_both_nan(double a, double b, double tol) {
  return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= tol;
}

TEST(PredictRays, DawnModesMatchTheFullRefinement) {
  std::ifstream in(HF_CASES_DIR "/lisbon_moscow_dawn.txt");
  ASSERT_TRUE(in) << "missing lisbon_moscow_dawn.txt";
  std::vector<double> muf_f, muf_e;
  std::vector<mode_row> rows;
  std::string line;
  int section = -1;
  while (std::getline(in, line)) {
    if (line.rfind("#", 0) == 0) {
      ++section;
      continue;
    }
    std::istringstream s(line);
    if (section == 1) {
      int n;
      std::string f, e;  // "nan" does not read as a double
      s >> n >> f >> e;
      muf_f.push_back(std::stod(f));
      muf_e.push_back(std::stod(e));
    } else {
      mode_row r;
      s >> r.frequency >> r.hops >> r.layer >> r.above_muf >> r.elevation >> r.group_path >> r.field;
      rows.push_back(r);
    }
  }
  ASSERT_EQ(muf_f.size(), 6u);
  ASSERT_FALSE(rows.empty());

  std::vector<double> f;
  for (int i = 2; i < 30; ++i) f.push_back(i);
  const hf::prediction p = hf::hf_predict({38.72, -9.14}, {55.75, 37.62}, 3, 6.0, 80.0, f);
  for (std::size_t k = 0; k < muf_f.size(); ++k) {
    EXPECT_TRUE(same_or_both_nan(p.muf_f[k], muf_f[k], 1e-9)) << "F, " << k + 1 << " hops: " << p.muf_f[k];
    EXPECT_TRUE(same_or_both_nan(p.muf_e[k], muf_e[k], 1e-9)) << "E, " << k + 1 << " hops: " << p.muf_e[k];
  }
  ASSERT_EQ(p.modes.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const hf::predicted_mode& m = p.modes[i];
    const mode_row& r = rows[i];
    SCOPED_TRACE(::testing::Message() << r.frequency << " MHz, " << r.hops << " hops " << r.layer);
    EXPECT_EQ(m.frequency, r.frequency);
    EXPECT_EQ(m.hops, r.hops);
    EXPECT_EQ(m.layer == hf::layer_class::e ? 'E' : 'F', r.layer);
    EXPECT_EQ(int(m.above_muf), r.above_muf);
    // Landings agree to the 1e-3 km tolerance: elevations to well under
    // 1e-3 degree, group paths to metres.
    EXPECT_NEAR(m.launch_elevation, r.elevation, 1e-3);
    EXPECT_NEAR(m.group_path, r.group_path, 0.05);
    EXPECT_NEAR(m.field, r.field, 0.01);
  }
}

}  // namespace
