#include "link.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "link_search.h"
#include "run_tasks.h"
#include "work_pool.h"

namespace pellac {

std::vector<double> default_link_elevations() {
  std::vector<double> e;
  for (int k = 0; k <= 356; ++k) e.push_back(0.5 + 0.25 * k);
  return e;
}

const char* branch_name(ray_branch branch) { return branch == ray_branch::low ? "low" : "high"; }

namespace detail {

void link_search::find_brackets(std::size_t fi, const fan_values& values, std::vector<bracket>& out) const {
  const std::vector<double>& elev = options_.elevations;
  for (std::size_t k = 0; k < options_.hops.size(); ++k) {
    const std::vector<double>& v = values.miss[k];
    for (std::size_t e = 0; e + 1 < elev.size(); ++e) {
      const bool exact = v[e] == 0.0;
      if (!(exact || v[e] * v[e + 1] < 0.0)) continue;
      double before = e > 0 ? v[e - 1] : v[e];
      ray_branch branch = v[e] > v[e + 1] ? ray_branch::low : ray_branch::high;
      if (exact) branch = before > v[e + 1] ? ray_branch::low : ray_branch::high;
      add_bracket(out, {fi, options_.hops[k], elev[e], elev[e + 1], v[e], v[e + 1], branch});
    }
  }
}

namespace {

constexpr int EDGE_ITERATIONS = 60;
constexpr double EDGE_WIDTH = 1e-9;  // degrees: as close as an escape is sought

}  // namespace

void link_search::find_edges(std::size_t fi, double f, const fan_values& values, int trace_n,
                             std::vector<bracket>& out, const radioprop::interrupt_poll& poll) const {
  const std::vector<double>& elev = options_.elevations;
  ray_cache rays(*this, f);
  for (std::size_t k = 0; k < options_.hops.size(); ++k) {
    const int n = options_.hops[k];
    if (n > trace_n) continue;
    const std::vector<double>& v = values.miss[k];
    const std::vector<int>& layers = values.f_hops[k];
    for (std::size_t e = 0; e + 1 < elev.size(); ++e) {
      if (!(v[e] < 0.0 && v[e + 1] < 0.0) || layers[e] < 0 || layers[e + 1] < 0 || layers[e] == layers[e + 1])
        continue;
      // [a, c] holds the edge; below it the last ray short of D and the
      // first beyond it, above it likewise.
      double a = elev[e], c = elev[e + 1];
      double short_a = a, m_short_a = v[e], short_c = c, m_short_c = v[e + 1];
      double beyond_a = NOT_A_NUMBER, m_beyond_a = 0.0, beyond_c = NOT_A_NUMBER, m_beyond_c = 0.0;
      for (int it = 0; it < EDGE_ITERATIONS && c - a > EDGE_WIDTH; ++it) {
        if (!std::isnan(beyond_c) && (!std::isnan(beyond_a) || !options_.high_rays)) break;
        const double x = 0.5 * (a + c);
        const traced_ray t = rays.at(x, trace_n, poll);
        const double m = miss(t, n, distance_);
        if (std::isnan(m)) break;
        const bool below = f_hops_of(t, n) == layers[e];
        (below ? a : c) = x;
        double& beyond = below ? beyond_a : beyond_c;
        if (m > 0.0) {
          if (std::isnan(beyond)) {
            beyond = x;
            (below ? m_beyond_a : m_beyond_c) = m;
          }
        } else if (std::isnan(beyond)) {
          (below ? short_a : short_c) = x;
          (below ? m_short_a : m_short_c) = m;
        }
      }
      if (!std::isnan(beyond_a))
        add_bracket(out, {fi, n, short_a, beyond_a, m_short_a, m_beyond_a, ray_branch::high});
      if (!std::isnan(beyond_c))
        add_bracket(out, {fi, n, beyond_c, short_c, m_beyond_c, m_short_c, ray_branch::low});
    }
  }
}

std::vector<link_mode> link_search::modes_at(const std::vector<double>& u) {
  const int top = top_hops();
  const std::vector<fan_values> values = scan(u, std::vector<int>(u.size(), top));
  std::vector<std::vector<bracket>> per(u.size());
  radioprop::run_tasks(pool_, u.size(), poll_, [&](std::size_t i, const radioprop::interrupt_poll& mine) {
    std::vector<std::vector<nose>> unused;
    find_brackets(i, values[i], per[i]);
    find_edges(i, u[i], values[i], top, per[i], mine);
    find_turning_points(i, u[i], values[i], options_.elevations, top, unused, &per[i], mine);
  });
  std::vector<bracket> all;
  for (std::vector<bracket>& b : per) {
    std::stable_sort(b.begin(), b.end(), [&](const bracket& p, const bracket& q) {
      const std::size_t kp = hop_index(p.hops), kq = hop_index(q.hops);
      return kp != kq ? kp < kq : p.e_low < q.e_low;
    });
    all.insert(all.end(), b.begin(), b.end());
  }
  return resolve(all, u);
}

std::vector<link_mode> link_search::resolve(const std::vector<bracket>& brackets,
                                            const std::vector<double>& frequencies) {
  std::vector<link_mode> found(brackets.size());
  std::vector<char> ok(brackets.size(), 0);
  // Groups of brackets of one frequency and interval, most hops first so
  // that their rays serve the fewer hops.
  std::vector<std::size_t> order(brackets.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    const bracket &p = brackets[i], &q = brackets[j];
    if (p.frequency != q.frequency) return p.frequency < q.frequency;
    if (p.e_low != q.e_low) return p.e_low < q.e_low;
    return p.hops > q.hops;
  });
  std::vector<std::size_t> group(order.size()), rank(order.size());
  std::vector<std::unique_ptr<ray_cache>> caches;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const bracket& b = brackets[order[k]];
    const bool first = k == 0 || b.frequency != brackets[order[k - 1]].frequency ||
                       b.e_low != brackets[order[k - 1]].e_low;
    if (first) caches.push_back(std::make_unique<ray_cache>(*this, frequencies[b.frequency]));
    group[k] = caches.size() - 1;
    rank[k] = first ? 0 : rank[k - 1] + 1;
  }
  // Tasks by rank in their group: the first bracket of every group, then
  // the second, ...; a later bracket of a group mostly finds the rays of
  // the earlier ones traced, yet a long group does not run alone.
  std::vector<std::size_t> tasks(order.size());
  for (std::size_t k = 0; k < tasks.size(); ++k) tasks[k] = k;
  std::stable_sort(tasks.begin(), tasks.end(), [&](std::size_t p, std::size_t q) { return rank[p] < rank[q]; });
  radioprop::run_tasks(pool_, tasks.size(), poll_, [&](std::size_t task, const radioprop::interrupt_poll& mine) {
    const std::size_t k = tasks[task];
    const std::size_t i = order[k];
    const bracket& b = brackets[i];
    const double f = frequencies[b.frequency];
    double elevation = 0.0;
    traced_ray ray;
    if (!refine(b, *caches[group[k]], mine, elevation, ray)) return;
    if (options_.fan.points) ray = trace(elevation, f, b.hops, true, mine);
    link_mode& mode = found[i];
    mode.frequency = f;
    mode.hops = b.hops;
    mode.elevation = elevation;
    const hop_record& landing = ray.hops[static_cast<std::size_t>(b.hops - 1)];
    mode.group_path = landing.group_path;
    mode.phase_path = landing.phase_path;
    mode.loss = landing.loss;
    mode.apex = apex_of(ray, b.hops);
    mode.ray = b.branch;
    mode.ground_range = std::move(ray.points.ground_range);
    mode.height = std::move(ray.points.height);
    ok[i] = 1;
  });
  std::vector<link_mode> modes;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!ok[i]) continue;
    modes.push_back(std::move(found[i]));
  }
  return modes;
}

}  // namespace detail

namespace {

constexpr double MIN_TOLERANCE = 1e-6;  // km

}  // namespace

link_result find_link_modes(double hs, double distance, const std::vector<double>& frequencies,
                            const density_grid& grid, const link_options& options,
                            const radioprop::interrupt_poll& poll) {
  if (frequencies.empty()) throw std::invalid_argument("f must not be empty");
  detail::check_launches(hs, options.elevations, frequencies, grid, "{elevations}", true);
  detail::check_options(options.fan);
  const double limit = detail::range_limit(grid);
  if (!(std::isfinite(distance) && distance > 0.0 && distance <= limit))
    throw std::invalid_argument("D must be a finite ground range above 0 and at most the grid's (nr - 1) * dr = " +
                                detail::number(limit) + " km");
  if (options.hops.empty()) throw radioprop::option_error("{hops} must not be empty");
  for (int n : options.hops)
    if (n < 1 || n > options.fan.max_hops)
      throw radioprop::option_error("{hops} must hold whole numbers from 1 to {max_hops} (" +
                                  std::to_string(options.fan.max_hops) + ")");
  if (options.elevations.size() < 2)
    throw radioprop::option_error("{elevations} must hold at least 2 elevations");
  for (std::size_t e = 1; e < options.elevations.size(); ++e)
    if (!(options.elevations[e] > options.elevations[e - 1]))
      throw radioprop::option_error("{elevations} must be increasing");
  // Landings are found to about 1e-9 km (the ground contact's 1e-10 km in
  // height at a low elevation): a tighter tolerance could never be met.
  if (!(std::isfinite(options.tolerance) && options.tolerance >= MIN_TOLERANCE))
    throw radioprop::option_error("{tolerance} must be a finite number of km, at least 1e-6");

  radioprop::work_pool pool(detail::pool_threads(options.fan));
  detail::link_search search(hs, distance, grid, options, poll, pool);
  // Each distinct frequency searched once; a repeated one gets the same modes.
  std::vector<double> distinct;
  std::vector<std::size_t> slot(frequencies.size());
  for (std::size_t i = 0; i < frequencies.size(); ++i) {
    const auto it = std::find(distinct.begin(), distinct.end(), frequencies[i]);
    slot[i] = static_cast<std::size_t>(it - distinct.begin());
    if (it == distinct.end()) distinct.push_back(frequencies[i]);
  }
  const std::vector<link_mode> found = search.modes_at(distinct);
  link_result result;
  for (std::size_t i = 0; i < frequencies.size(); ++i)
    for (const link_mode& m : found)
      if (m.frequency == distinct[slot[i]]) result.modes.push_back(m);
  if (!options.muf) return result;
  const std::array<double, 2> critical = {detail::highest_plasma_frequency(grid, true),
                                          detail::highest_plasma_frequency(grid, false)};
  result.mufs = search.mufs(muf_probes(grid, false), muf_probes(grid, true).back(), critical, found);
  for (const hop_muf& h : result.mufs) result.muf.push_back(h.all.frequency);
  return result;
}

const char* layer_label(layer_name layer) { return layer == layer_name::e ? "E" : "F"; }

}  // namespace pellac
