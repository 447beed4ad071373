#include "link.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "fan_checks.h"
#include "ray_tasks.h"
#include "work_pool.h"

namespace pellac {

std::vector<double> default_link_elevations() {
  std::vector<double> e;
  for (int k = 0; k <= 356; ++k) e.push_back(0.5 + 0.25 * k);
  return e;
}

const char* branch_name(ray_branch branch) { return branch == ray_branch::low ? "low" : "high"; }

namespace {

constexpr double BEYOND = std::numeric_limits<double>::infinity();
constexpr int REFINE_ITERATIONS = 200;
constexpr double MUF_RESOLUTION = 0.01;  // MHz
constexpr double MIN_TOLERANCE = 1e-6;   // km
constexpr double ESCAPE_WIDTH = 1e-9;    // degrees, see refine
constexpr double STEEPEST_STEP = 1e-14;  // degrees, see refine

// Landing range of hop n minus D: +inf when the ray leaves by the far edge
// or through the top first. A ray that escapes lands nowhere, and the high
// ray's range grows without bound as its elevation nears penetration, so
// the escape counts as beyond D: the high ray between the last landing and
// the first escaping elevation is bracketed too. A ray cut by its work bound
// before hop n lands nowhere known: NaN, which brackets nothing.
double miss(const traced_ray& ray, int n, double distance) {
  if (static_cast<int>(ray.hops.size()) >= n)
    return ray.hops[static_cast<std::size_t>(n - 1)].ground_range - distance;
  if (ray.ending == ray_ending::steps) return std::numeric_limits<double>::quiet_NaN();
  return BEYOND;  // fewer than n hops: it left by the edge or the top
}

// A sign change of the miss between two scanned elevations.
struct bracket {
  std::size_t frequency;  // index into the listed frequencies
  int hops;
  double e_low, e_high;   // elevations, e_low < e_high
  double m_low, m_high;   // their misses; a zero m_low is a mode at e_low
  ray_branch branch;
};

class link_search {
 public:
  link_search(double hs, double distance, const density_grid& grid, const link_options& options,
              const radioprop::interrupt_poll& poll, radioprop::work_pool& pool)
      : distance_(distance),
        grid_(grid),
        options_(options),
        poll_(poll),
        base_(detail::base_settings(hs, grid, options.fan)),
        pool_(pool) {
    base_.record_points = false;
  }

  // Misses of every hop count sought at every scanned elevation, for each
  // frequency: miss[f][k][e] for hop count options.hops[k]. One task per ray
  // over all frequencies, so that slow rays spread over the threads. With
  // `only`, frequency f is traced to only[f] hops, the misses of the other
  // hop counts NaN.
  std::vector<std::vector<std::vector<double>>> scan(const std::vector<double>& frequencies,
                                                     const std::vector<int>* only = nullptr) {
    const std::vector<double>& elev = options_.elevations;
    const std::size_t ne = elev.size(), nk = options_.hops.size();
    const int top = *std::max_element(options_.hops.begin(), options_.hops.end());
    std::vector<std::vector<std::vector<double>>> m(
        frequencies.size(), std::vector<std::vector<double>>(nk, std::vector<double>(ne)));
    detail::run_tasks(pool_, frequencies.size() * ne, poll_,
                      [&](std::size_t i, const radioprop::interrupt_poll& mine) {
      const std::size_t fi = i / ne, e = i % ne;
      const int hops = only != nullptr ? (*only)[fi] : top;
      const traced_ray ray = trace(elev[e], frequencies[fi], hops, false, mine);
      for (std::size_t k = 0; k < nk; ++k)
        m[fi][k][e] = options_.hops[k] == hops || only == nullptr
                          ? miss(ray, options_.hops[k], distance_)
                          : std::numeric_limits<double>::quiet_NaN();
    });
    return m;
  }

  void find_brackets(std::size_t fi, const std::vector<std::vector<double>>& m,
                     std::vector<bracket>& out) const {
    const std::vector<double>& elev = options_.elevations;
    for (std::size_t k = 0; k < options_.hops.size(); ++k) {
      const std::vector<double>& v = m[k];
      for (std::size_t e = 0; e + 1 < elev.size(); ++e) {
        const bool exact = v[e] == 0.0;
        if (!(exact || v[e] * v[e + 1] < 0.0)) continue;
        double before = e > 0 ? v[e - 1] : v[e];
        ray_branch branch = v[e] > v[e + 1] ? ray_branch::low : ray_branch::high;
        if (exact) branch = before > v[e + 1] ? ray_branch::low : ray_branch::high;
        if (branch == ray_branch::high && !options_.high_rays) continue;
        out.push_back({fi, options_.hops[k], elev[e], elev[e + 1], v[e], v[e + 1], branch});
      }
    }
  }

  // Rays traced during the refinement of the brackets of one frequency and
  // one scanned interval: the brackets of several hop counts meet the same
  // elevations (the bisection towards a jump that all of them share), and a
  // ray traced to n hops serves every hop count up to n. The brackets run
  // side by side, so a ray that another thread is tracing is waited for
  // rather than traced twice.
  class ray_cache {
   public:
    ray_cache(const link_search& search, double f) : search_(search), f_(f) {}
    traced_ray at(double e, int hops, const radioprop::interrupt_poll& poll) {
      std::unique_lock<std::mutex> lock(mutex_);
      entry* r = nullptr;
      for (;;) {
        r = find(e);
        if (r == nullptr || !r->tracing) break;
        ready_.wait(lock);
      }
      // Fewer hops than traced for: the ray ended otherwise, more would not change it.
      if (r != nullptr && r->hops > 0 && (r->hops >= hops || r->ray.ending != ray_ending::hops)) return r->ray;
      if (r == nullptr) {
        rays_.push_back(std::make_unique<entry>());
        r = rays_.back().get();
        r->elevation = e;
      }
      r->tracing = true;
      lock.unlock();
      traced_ray ray;
      try {
        ray = search_.trace(e, f_, hops, false, poll);
      } catch (...) {
        lock.lock();
        r->tracing = false;  // a waiter traces it itself (or is stopped too)
        ready_.notify_all();
        throw;
      }
      lock.lock();
      if (!(r->hops >= hops)) {
        r->ray = ray;
        r->hops = hops;
      }
      r->tracing = false;
      ready_.notify_all();
      return ray;
    }

   private:
    struct entry {
      double elevation = 0.0;
      int hops = 0;  // 0: not traced yet
      bool tracing = false;
      traced_ray ray;
    };
    entry* find(double e) {
      for (const std::unique_ptr<entry>& r : rays_)
        if (r->elevation == e) return r.get();
      return nullptr;
    }
    const link_search& search_;
    double f_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::unique_ptr<entry>> rays_;
  };

  // The elevation of the bracket whose miss is within the tolerance, and the
  // ray traced there (possibly to more hops); false where the sign change is
  // a jump, not a root.
  bool refine(const bracket& b, ray_cache& rays, const radioprop::interrupt_poll& poll, double& elevation,
              traced_ray& ray) const {
    const double tol = options_.tolerance;
    double a = b.e_low, fa = b.m_low, c = b.e_high, fc = b.m_high;
    if (fa == 0.0) {
      elevation = a;
      ray = rays.at(a, b.hops, poll);
      return true;
    }
    double ma = fa, mc = fc;             // the misses at a and c, not halved
    int side = 0;                        // end kept by the last iteration: -1 a, +1 c
    double widths[2] = {BEYOND, BEYOND};  // interval widths one and two iterations ago
    for (int it = 0; it < REFINE_ITERATIONS; ++it) {
      // Secant (Illinois); bisection where an end is infinite or the interval
      // has not halved in two iterations.
      double x = 0.5 * (a + c);
      if (std::isfinite(fa) && std::isfinite(fc) && c - a <= 0.5 * widths[1]) {
        const double s = c - fc * (c - a) / (fc - fa);
        if (s > a && s < c) x = s;
      }
      widths[1] = widths[0];
      widths[0] = c - a;
      const traced_ray t = rays.at(x, b.hops, poll);
      const double fx = miss(t, b.hops, distance_);
      if (std::isnan(fx)) return false;
      if (std::fabs(fx) <= tol) {
        elevation = x;
        ray = t;
        return true;
      }
      // Illinois: an end kept twice has its miss halved, so the secant moves.
      if ((fx < 0.0) == (fa < 0.0)) {
        a = x;
        fa = ma = fx;
        if (side == 1) fc *= 0.5;
        side = 1;
      } else {
        c = x;
        fc = mc = fx;
        if (side == -1) fa *= 0.5;
        side = -1;
      }
      // A sign change that does not close in on a root is a jump.
      if (!(c - a > 1e-12)) return false;
      // Next to an escaping ray the landing range grows as the log of the
      // distance to the escape elevation (tens of km or more per e-fold), its
      // slope as the inverse: a root closer than half this interval would
      // need the elevation to about 1e-14 degree, the spacing of doubles, to
      // land within the tolerance. Landing against leaving is then a jump.
      if (!(std::isfinite(fa) && std::isfinite(fc)) && !(c - a > ESCAPE_WIDTH)) return false;
      // A root in [a, c] whose landing range is continuous in between has
      // |miss| <= slope * (c - a) at both ends. Ends missing by more than
      // the tolerance per STEEPEST_STEP mean a root (if any) that would need
      // the elevation to better than STEEPEST_STEP, about the spacing of
      // doubles there: a jump.
      const double steepest = tol / STEEPEST_STEP * (c - a);
      if ((std::isfinite(ma) && std::fabs(ma) > steepest) || (std::isfinite(mc) && std::fabs(mc) > steepest))
        return false;
    }
    return false;
  }

  // The modes of the brackets, in their order; the ray traced again with
  // points when they are asked for. One task per bracket; the brackets of
  // one frequency and scanned interval share their rays.
  // `found_at`, when given, is set to 1 at the index of each frequency with a mode.
  std::vector<link_mode> resolve(const std::vector<bracket>& brackets,
                                 const std::vector<double>& frequencies, bool with_rays,
                                 std::vector<char>* found_at = nullptr) {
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
    detail::run_tasks(pool_, tasks.size(), poll_, [&](std::size_t task, const radioprop::interrupt_poll& mine) {
      const std::size_t k = tasks[task];
      const std::size_t i = order[k];
      const bracket& b = brackets[i];
      const double f = frequencies[b.frequency];
      double elevation = 0.0;
      traced_ray ray;
      if (!refine(b, *caches[group[k]], mine, elevation, ray)) return;
      if (with_rays && options_.fan.points) ray = trace(elevation, f, b.hops, true, mine);
      link_mode& mode = found[i];
      mode.frequency = f;
      mode.hops = b.hops;
      mode.elevation = elevation;
      const hop_record& landing = ray.hops[static_cast<std::size_t>(b.hops - 1)];
      mode.group_path = landing.group_path;
      mode.phase_path = landing.phase_path;
      mode.loss = landing.loss;
      mode.apex = ray.hops[0].apex_height;
      for (int n = 1; n < b.hops; ++n)
        mode.apex = std::max(mode.apex, ray.hops[static_cast<std::size_t>(n)].apex_height);
      mode.ray = b.branch;
      mode.ground_range = std::move(ray.points.ground_range);
      mode.height = std::move(ray.points.height);
      ok[i] = 1;
    });
    std::vector<link_mode> modes;
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (!ok[i]) continue;
      modes.push_back(std::move(found[i]));
      if (found_at != nullptr) (*found_at)[brackets[i].frequency] = 1;
    }
    return modes;
  }

  // For each k, whether frequency f[k] has a mode of n[k] hops.
  std::vector<char> have_modes(const std::vector<double>& f, const std::vector<int>& n) {
    const auto misses = scan(f, &n);
    std::vector<bracket> all, wanted;
    for (std::size_t k = 0; k < f.size(); ++k) find_brackets(k, misses[k], all);
    for (const bracket& b : all)
      if (b.hops == n[b.frequency]) wanted.push_back(b);
    std::vector<char> have(f.size(), 0);
    resolve(wanted, f, false, &have);
    return have;
  }

 private:
  traced_ray trace(double e, double f, int max_hops, bool points,
                   const radioprop::interrupt_poll& poll) const {
    trace_settings s = base_;
    s.e0 = e;
    s.f = f;
    s.max_hops = max_hops;
    s.record_points = points;
    return trace_hops(s, grid_, poll);
  }

  double distance_;
  const density_grid& grid_;
  link_options options_;
  const radioprop::interrupt_poll& poll_;
  trace_settings base_;
  radioprop::work_pool& pool_;
};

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
  link_search search(hs, distance, grid, options, poll, pool);
  std::vector<bracket> brackets;
  const auto misses = search.scan(frequencies);
  for (std::size_t fi = 0; fi < frequencies.size(); ++fi) search.find_brackets(fi, misses[fi], brackets);
  link_result result;
  result.modes = search.resolve(brackets, frequencies, true);
  if (!options.muf) return result;

  // The MUF of every hop count, bisected on frequency side by side.
  const std::size_t nk = options.hops.size();
  std::vector<double> lo(nk, std::numeric_limits<double>::quiet_NaN()), hi(nk, lo[0]);
  for (std::size_t k = 0; k < nk; ++k) {
    double best = -1.0;
    for (const link_mode& m : result.modes)
      if (m.hops == options.hops[k]) best = std::max(best, m.frequency);
    if (best < 0.0) continue;  // NaN: no listed frequency has a mode
    double next = std::numeric_limits<double>::infinity();
    for (double f : frequencies)
      if (f > best) next = std::min(next, f);
    lo[k] = best;
    hi[k] = next;
  }
  for (;;) {
    std::vector<std::size_t> open;
    std::vector<double> mid;
    std::vector<int> hops;
    for (std::size_t k = 0; k < nk; ++k)
      if (std::isfinite(hi[k]) && hi[k] - lo[k] > MUF_RESOLUTION) {
        open.push_back(k);
        mid.push_back(0.5 * (lo[k] + hi[k]));
        hops.push_back(options.hops[k]);
      }
    if (open.empty()) break;
    const std::vector<char> have = search.have_modes(mid, hops);
    for (std::size_t i = 0; i < open.size(); ++i) (have[i] ? lo[open[i]] : hi[open[i]]) = mid[i];
  }
  result.muf = lo;
  return result;
}

}  // namespace pellac
