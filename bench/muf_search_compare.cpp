// Two calls timed, best of `repeats` wall times each, every core:
// - hf_predict, Lisbon to Moscow, 28 frequencies from 2 to 29 MHz, March,
//   06 UT, sunspot number 80, with its F MUFs;
// - the examples' oblique ionogram: pellac_link over 2:0.1:30 MHz (281
//   frequencies), 1500 km, hops 1 to 3, in plasma's grid from 45 N 0 E
//   eastwards, June, 12 UT, sunspot number 100, dh 2 km, dr 10 km, with its
//   mode count and MUFs.
// Built against two checkouts by muf_search_compare.sh, so that the two
// mode and MUF searches are timed side by side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "link.h"
#include "plasma_grid.h"
#include "predict.h"

namespace {

template <class Call>
double best_of(int repeats, Call&& call) {
  double best = 1e300;
  for (int k = 0; k < repeats; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    call();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

pellac::density_grid ionogram_grid() {
  plasma::grid_request q{};
  q.lon0 = 0.0;
  q.lat0 = 45.0;
  q.az = 90.0;
  q.r = 100.0;
  q.k = 3.0;
  q.month = 6;
  q.hour = 12;
  q.minute = 0;
  q.dh = 2.0;
  q.dr = 10.0;
  q.nr = 201;
  q.nh = 300;
  q.h0 = 0.0;
  std::vector<double> g(static_cast<std::size_t>(q.nr) * static_cast<std::size_t>(q.nh));
  auto ws = std::make_unique<plasma::profile_workspace>();
  plasma::fill_plasma_grid(q, g.data(), *ws);
  return pellac::density_grid(g, pellac::grid_geometry{0.0, q.dh, q.dr, q.nr, q.nh});
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
  std::vector<double> f;
  for (int i = 2; i < 30; ++i) f.push_back(i);
  hf::prediction p;
  const double t_predict =
      best_of(repeats, [&] { p = hf::hf_predict({38.72, -9.14}, {55.75, 37.62}, 3, 6.0, 80.0, f); });
  std::printf("hf_predict best of %d: %.3f s; F MUFs", repeats, t_predict);
  for (double m : p.muf_f) std::printf(" %.3f", m);
  std::printf("\n");

  const pellac::density_grid grid = ionogram_grid();
  std::vector<double> fi;
  for (int i = 0; i <= 280; ++i) fi.push_back(2.0 + 0.1 * i);
  pellac::link_options lo;
  lo.hops = {1, 2, 3};
  lo.fan.points = false;
  pellac::link_result r;
  const double t_link = best_of(repeats, [&] { r = pellac::find_link_modes(0.0, 1500.0, fi, grid, lo); });
  std::printf("ionogram best of %d: %.3f s; %zu modes, MUFs", repeats, t_link, r.modes.size());
  for (double m : r.muf) std::printf(" %.3f", m);
  std::printf("\n");
}
