// The one-hop MUF of a path over a day at 1-minute steps, per layer (E, F)
// and overall, with the standard and the consistent profile: how much it
// changes between neighbouring minutes. A monthly-median ionosphere changes
// smoothly, so should its MUF, except where a layer's mode appears or
// vanishes (listed with their times). Grids: CCIR maps, IGRF of 2018, dh 1
// km, dr 5 km, 0-1000 km; MUFs from the link search (to 0.01 MHz).
//
// Usage: bench_hf_muf_day [path 0-2 | all] [first minute] [last minute]
//        [step, minutes] [standard|consistent|both] [--list]
// --list prints every minute. Minutes run in parallel on RADIOPROP_THREADS.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "link.h"
#include "plasma_grid.h"
#include "work_pool.h"

namespace {

struct path {
  const char* name;
  double lat0, lon0, az, distance;  // degrees, km (great circle, radius 6378.135 km)
  int month;
  double r;
};

const path PATHS[] = {
    {"Moscow-Birmingham, May, R 10", 55.75, 37.62, 278.5172268317629, 2568.3236004961745, 5, 10},
    {"London-Rome, June, R 100", 51.51, -0.13, 133.2026591689861, 1436.125182279288, 6, 100},
    {"Johannesburg-Nairobi, December, R 50", -26.20, 28.05, 20.122235048751843, 2927.754769334799, 12, 50},
};

constexpr double DH = 1.0, DR = 5.0;
constexpr int NH = 1001;

struct minute_muf {
  double e = NAN, f = NAN, all = NAN;
};

minute_muf muf_at(const path& p, int minute, plasma::profile_shape shape) {
  plasma::grid_request q = {p.lon0, p.lat0, p.az, p.r, 3, p.month, minute / 60, minute % 60,
                            DR, static_cast<int>(std::ceil(p.distance / DR)) + 2, NH, DH, 0, {}};
  q.options.foF2_maps = plasma::foF2_map_set::ccir;
  q.options.field = plasma::field_model::igrf;
  q.options.year = 2018;
  q.options.profile = shape;
  std::vector<double> g(static_cast<std::size_t>(q.nr) * NH);
  auto ws = std::make_unique<plasma::profile_workspace>();
  plasma::fill_plasma_grid(q, g.data(), *ws);
  const pellac::density_grid grid(std::move(g), {0.0, DH, DR, q.nr, NH});
  pellac::link_options o;
  o.hops = {1};
  o.fan.max_hops = 1;
  o.fan.points = false;
  o.fan.threads = 1;
  std::vector<double> f;  // listed frequencies: 2 to 30 MHz
  for (int i = 2; i <= 30; i += 2) f.push_back(i);
  const pellac::link_result r = pellac::find_link_modes(0.0, p.distance, f, grid, o);
  return {r.mufs[0].e.frequency, r.mufs[0].f.frequency, r.mufs[0].all.frequency};
}

// Largest change between neighbouring minutes where both have the MUF; each
// change above 0.3 % and each appearance or disappearance listed.
void report(const char* label, const std::vector<int>& minutes, const std::vector<double>& m) {
  double worst = 0.0;
  int worst_at = -1, have = 0, jumps = 0;
  std::string events;
  char buf[160];
  for (std::size_t i = 0; i < m.size(); ++i) have += std::isfinite(m[i]);
  for (std::size_t i = 1; i < m.size(); ++i) {
    const int t = minutes[i];
    const bool a = std::isfinite(m[i - 1]), b = std::isfinite(m[i]);
    if (a != b) {
      std::snprintf(buf, sizeof buf, "  %02d:%02d %s (%.2f MHz)\n", t / 60, t % 60, b ? "appears" : "vanishes",
                    b ? m[i] : m[i - 1]);
      events += buf;
      continue;
    }
    if (!a) continue;
    const double c = std::fabs(m[i] / m[i - 1] - 1.0);
    if (c > worst) worst = c, worst_at = t;
    if (c > 0.003) {
      ++jumps;
      std::snprintf(buf, sizeof buf, "  %02d:%02d jump %.2f -> %.2f MHz (%+.2f %%)\n", t / 60, t % 60, m[i - 1],
                    m[i], 100.0 * (m[i] / m[i - 1] - 1.0));
      events += buf;
    }
  }
  std::printf("  %-3s %4d minutes with a MUF, largest change %.3f %% (at %02d:%02d), %d above 0.3 %%\n", label, have,
              100.0 * worst, worst_at < 0 ? 0 : worst_at / 60, worst_at < 0 ? 0 : worst_at % 60, jumps);
  std::fputs(events.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> which = {0, 1, 2};
  if (argc > 1 && std::strcmp(argv[1], "all") != 0) which = {std::atoi(argv[1])};
  const int first = argc > 2 ? std::atoi(argv[2]) : 0, last = argc > 3 ? std::atoi(argv[3]) : 1439;
  const int step = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
  std::vector<plasma::profile_shape> shapes = {plasma::profile_shape::standard, plasma::profile_shape::consistent};
  if (argc > 5 && std::strcmp(argv[5], "standard") == 0) shapes = {plasma::profile_shape::standard};
  if (argc > 5 && std::strcmp(argv[5], "consistent") == 0) shapes = {plasma::profile_shape::consistent};
  const bool list = argc > 6 && std::strcmp(argv[6], "--list") == 0;
  std::vector<int> minutes;
  for (int t = first; t <= last; t += step) minutes.push_back(t);
  radioprop::work_pool pool;
  for (int w : which) {
    const path& p = PATHS[w];
    for (plasma::profile_shape s : shapes) {
      const char* sname = s == plasma::profile_shape::standard ? "standard" : "consistent";
      const auto t0 = std::chrono::steady_clock::now();
      std::vector<minute_muf> m(minutes.size());
      pool.for_pieces(minutes.size(), 1, [&](unsigned, std::size_t lo, std::size_t hi) {
        for (std::size_t i = lo; i < hi; ++i) m[i] = muf_at(p, minutes[i], s);
      });
      const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%s, %.1f km, %s profile (%zu minutes, %.1f s on %u threads)\n", p.name, p.distance, sname,
                  minutes.size(), secs, pool.threads());
      if (list)
        for (std::size_t i = 0; i < m.size(); ++i)
          std::printf("    %02d:%02d  E %7.3f  F %7.3f  all %7.3f\n", minutes[i] / 60, minutes[i] % 60, m[i].e, m[i].f,
                      m[i].all);
      std::vector<double> e, f, all;
      for (const minute_muf& x : m) e.push_back(x.e), f.push_back(x.f), all.push_back(x.all);
      report("E", minutes, e);
      report("F", minutes, f);
      report("all", minutes, all);
    }
  }
}
