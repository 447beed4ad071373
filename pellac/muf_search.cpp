#include "link_search.h"

#include <cmath>
#include <cstdint>

#include "run_tasks.h"

namespace pellac {

namespace {

constexpr double MUF_RESOLUTION = 0.01;  // MHz
constexpr std::size_t WINDOW_STEPS = 8;
constexpr std::size_t DESCENT_BATCH = 1;  // scan steps about a nose while its MUF is refined
constexpr double PROBE_LOWEST = 1.0, PROBE_RATIO = 1.5;  // MHz
constexpr double PROBE_REACH = 6.0;  // MUF over the highest plasma frequency, at most

}  // namespace

namespace detail {

std::vector<std::vector<std::vector<nose>>> link_search::noses_at(
    const std::vector<double>& f, const std::vector<int>& trace_n, const std::vector<wanted_layers>& wanted,
    const std::vector<std::vector<double>>* windows) {
  const std::vector<fan_values> values = scan(f, trace_n, windows);
  std::vector<std::vector<std::vector<nose>>> out(f.size());
  radioprop::run_tasks(pool_, f.size(), poll_, [&](std::size_t i, const radioprop::interrupt_poll& mine) {
    const std::vector<double>& elev = windows != nullptr ? (*windows)[i] : options_.elevations;
    find_turning_points(i, f[i], values[i], elev, trace_n[i], out[i], nullptr, mine, wanted[i]);
  });
  return out;
}

std::vector<double> link_search::window_of(const nose& z) const {
  const std::vector<double>& elev = options_.elevations;
  const std::size_t ne = elev.size();
  const std::size_t b = static_cast<std::size_t>(std::lower_bound(elev.begin(), elev.end(), z.low_side) - elev.begin());
  const std::size_t c = static_cast<std::size_t>(std::upper_bound(elev.begin(), elev.end(), z.c) - elev.begin());
  const std::size_t first = b > WINDOW_STEPS ? b - WINDOW_STEPS : 0;
  const std::size_t last = std::min(ne, c + WINDOW_STEPS);
  return std::vector<double>(elev.begin() + static_cast<std::ptrdiff_t>(first),
                             elev.begin() + static_cast<std::ptrdiff_t>(last));
}

double link_search::least_miss(const std::vector<nose>& noses, layer_name layer, const nose** which) {
  double least = BEYOND;
  for (const nose& z : noses)
    if (layer_of(z.apex) == layer && z.miss < least) {
      least = z.miss;
      if (which != nullptr) *which = &z;
    }
  return least;
}

// The MUF of every hop count and layer. From the top probe down, the
// highest probe with a nose of the layer short of D brackets the root with
// the probe above it; the brackets close side by side by regula falsi
// (Illinois), each trial kept at least half the resolution inside its
// bracket so that a good estimate closes it in the next trial. The ray at
// the MUF is the minimum found exactly at the bracket's lower end.
std::vector<hop_muf> link_search::mufs(const std::vector<double>& probes, double e_top,
                                       std::array<double, 2> critical, const std::vector<link_mode>& listed) {
  struct job {
    std::size_t k = 0;
    layer_name layer = layer_name::f;
    double lo = NOT_A_NUMBER, hi = NOT_A_NUMBER;  // frequencies with and without a mode
    double g_lo = 0.0, g_hi = BEYOND;              // least misses there
    int kept = 0;                                  // end kept last: -1 lo, +1 hi
    bool bracketed = false, lower_bound = false;
    bool at_nose = false;  // at_lo is a nose found by a scan (not a listed mode)
    nose at_lo;
  };
  std::vector<job> jobs;
  for (std::size_t k = 0; k < options_.hops.size(); ++k)
    for (layer_name layer : {layer_name::e, layer_name::f}) {
      job j;
      j.k = k;
      j.layer = layer;
      jobs.push_back(j);
    }
  auto hops_of = [&](const job& j) { return options_.hops[j.k]; };

  // Probes are scanned DESCENT_BATCH at a time, side by side.
  for (std::size_t r = probes.size(); r > 0;) {
    // The E layer's noses start at its own top probe. A probe a rung below
    // a layer's highest plasma frequency reflects even the vertical ray:
    // without a nose of the layer there, it has none lower down.
    auto waiting = [&](const job& j, std::size_t at) {
      if (j.layer == layer_name::e && probes[at] > e_top) return true;
      return probes[at] * PROBE_RATIO < critical[j.layer == layer_name::e ? 0 : 1];
    };
    int trace_n = 0;
    const std::size_t first = r > DESCENT_BATCH ? r - DESCENT_BATCH : 0;
    wanted_layers sought(options_.hops.size(), {false, false});
    for (const job& j : jobs)
      if (!j.bracketed && !waiting(j, first)) {
        trace_n = std::max(trace_n, hops_of(j));
        sought[j.k][j.layer == layer_name::e ? 0 : 1] = true;
      }
    if (trace_n == 0) {
      r = first;
      continue;
    }
    const std::vector<double> batch(probes.begin() + static_cast<std::ptrdiff_t>(first),
                                    probes.begin() + static_cast<std::ptrdiff_t>(r));
    const auto batch_noses =
        noses_at(batch, std::vector<int>(batch.size(), trace_n), std::vector<wanted_layers>(batch.size(), sought));
    for (; r > first; --r) {
      for (job& j : jobs) {
        if (j.bracketed || hops_of(j) > trace_n || waiting(j, r - 1)) continue;
        const auto& noses = batch_noses[r - 1 - first];
        const nose* z = nullptr;
        const double g = least_miss(noses[j.k], j.layer, &z);
        if (std::isnan(g)) continue;
        if (g < 0.0) {
          j.bracketed = true;
          j.lo = probes[r - 1];
          j.g_lo = g;
          j.at_lo = *z;
          j.at_nose = true;
          if (r < probes.size()) {
            j.hi = probes[r];
          } else {
            j.lower_bound = true;
            j.hi = j.lo;
          }
        } else {
          j.g_hi = g;
        }
      }
    }
  }

  // Where modes come and go with frequency (a nose that another layer's
  // cusp feeds), a listed frequency with a mode above the highest probe
  // with one brackets the highest root instead: with the next probe above
  // it, or with the probe above the bracket's lower end if that lies
  // higher still.
  for (job& j : jobs)
    for (const link_mode& m : listed) {
      if (m.hops != hops_of(j) || layer_of(m.apex) != j.layer || j.lower_bound) continue;
      if (j.bracketed && !(m.frequency > j.lo)) continue;
      const auto above = std::upper_bound(probes.begin(), probes.end(), m.frequency);
      if (above == probes.end()) continue;
      const double step = options_.elevations[1] - options_.elevations[0];
      const bool inside = j.bracketed && m.frequency < j.hi;
      j.lo = m.frequency;
      j.g_lo = -options_.tolerance;
      if (!inside) {
        j.hi = *above;
        j.g_hi = BEYOND;
      }
      j.bracketed = true;
      j.kept = 0;
      j.at_lo = nose{};
      j.at_nose = false;
      j.at_lo.elevation = m.elevation;
      j.at_lo.group_path = m.group_path;
      j.at_lo.a = std::max(options_.elevations.front(), m.elevation - step);
      j.at_lo.c = std::min(options_.elevations.back(), m.elevation + step);
      j.at_lo.ma = j.at_lo.mc = NOT_A_NUMBER;
      j.at_lo.low_side = j.at_lo.a;
    }

  for (;;) {
    std::vector<std::size_t> open;
    std::vector<double> trial;
    std::vector<int> trace_n;
    std::vector<wanted_layers> sought;
    std::vector<std::vector<double>> windows;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const job& j = jobs[i];
      if (!j.bracketed || !(j.hi - j.lo > MUF_RESOLUTION)) continue;
      double x = 0.5 * (j.lo + j.hi);
      if (std::isfinite(j.g_hi)) x = j.lo - j.g_lo * (j.hi - j.lo) / (j.g_hi - j.g_lo);
      x = std::min(std::max(x, j.lo + 0.5 * MUF_RESOLUTION), j.hi - 0.5 * MUF_RESOLUTION);
      open.push_back(i);
      trial.push_back(x);
      trace_n.push_back(hops_of(j));
      sought.emplace_back(options_.hops.size(), std::array<bool, 2>{false, false});
      sought.back()[j.k][j.layer == layer_name::e ? 0 : 1] = true;
      windows.push_back(j.at_nose ? window_of(j.at_lo) : options_.elevations);
    }
    if (open.empty()) break;
    auto noses = noses_at(trial, trace_n, sought, &windows);
    // A nose that left its window (or a trial without one) is sought over
    // the whole scan.
    std::vector<std::size_t> again;
    for (std::size_t t = 0; t < open.size(); ++t)
      if (windows[t].size() < options_.elevations.size() &&
          !(least_miss(noses[t][jobs[open[t]].k], jobs[open[t]].layer) < BEYOND))
        again.push_back(t);
    if (!again.empty()) {
      std::vector<double> f2;
      std::vector<int> n2;
      std::vector<wanted_layers> s2;
      for (std::size_t t : again) {
        f2.push_back(trial[t]);
        n2.push_back(trace_n[t]);
        s2.push_back(sought[t]);
      }
      auto full = noses_at(f2, n2, s2);
      for (std::size_t i = 0; i < again.size(); ++i) noses[again[i]] = std::move(full[i]);
    }
    for (std::size_t t = 0; t < open.size(); ++t) {
      job& j = jobs[open[t]];
      const nose* z = nullptr;
      const double g = least_miss(noses[t][j.k], j.layer, &z);
      if (g < 0.0) {
        j.lo = trial[t];
        j.g_lo = g;
        j.at_lo = *z;
        j.at_nose = true;
        if (j.kept == -1) j.g_hi *= 0.5;  // Illinois: the end kept twice is halved
        j.kept = -1;
      } else {
        // No nose of the layer (it is penetrated) counts as beyond D.
        j.hi = trial[t];
        j.g_hi = std::isnan(g) ? BEYOND : g;
        if (j.kept == 1) j.g_lo *= 0.5;
        j.kept = 1;
      }
    }
  }

  // The ray at each MUF: the exact minimum at the bracket's lower end.
  std::vector<hop_muf> out(options_.hops.size());
  for (std::size_t k = 0; k < out.size(); ++k) out[k].hops = options_.hops[k];
  radioprop::run_tasks(pool_, jobs.size(), poll_, [&](std::size_t i, const radioprop::interrupt_poll& mine) {
    const job& j = jobs[i];
    if (!j.bracketed) return;
    link_muf& m = j.layer == layer_name::e ? out[j.k].e : out[j.k].f;
    m.layer = j.layer;
    m.frequency = j.lo;
    m.lower_bound = j.lower_bound;
    ray_cache rays(*this, j.lo);
    double low_end = 0.0, high_end = 0.0;
    const nose z = find_minimum(j.at_lo.a, j.at_lo.ma, j.at_lo.c, j.at_lo.mc, hops_of(j), hops_of(j), rays, mine,
                                true, low_end, high_end);
    m.elevation = std::isnan(z.miss) ? j.at_lo.elevation : z.elevation;
    m.group_path = std::isnan(z.miss) ? j.at_lo.group_path : z.group_path;
  });
  for (hop_muf& h : out) {
    h.all = !(h.e.frequency > h.f.frequency) ? h.f : h.e;
    if (std::isnan(h.f.frequency)) h.all = h.e;
  }
  return out;
}

double highest_plasma_frequency(const density_grid& grid, bool e_layer_only) {
  const grid_geometry& g = grid.geometry();
  double most = 0.0;
  for (std::int32_t j = 1; j <= g.nr; ++j)
    for (std::int32_t i = 1; i <= g.nh; ++i)
      if (!e_layer_only || g.h0 + (i - 1) * g.dh <= E_LAYER_TOP) most = std::max(most, grid.at(i, j));
  return std::sqrt(most * PLASMA_CONSTANT);
}

}  // namespace detail

std::vector<double> muf_probes(const density_grid& grid, bool e_layer_only) {
  const double top = PROBE_REACH * detail::highest_plasma_frequency(grid, e_layer_only);
  std::vector<double> probes = {PROBE_LOWEST};
  while (probes.back() < top) probes.push_back(probes.back() * PROBE_RATIO);
  return probes;
}

}  // namespace pellac
