#include "link.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "fan_checks.h"
#include "run_tasks.h"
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
constexpr double LANDING_NOISE = 1.0;    // km, see refine
// The search for a least landing range: golden-section steps until the
// bracket is this narrow (degrees), or the parabola through its best rays
// puts the minimum beyond D by more than CLEAR_FRACTION of its distance
// from the least ray found.
constexpr int MINIMUM_ITERATIONS = 80;
constexpr double MINIMUM_WIDTH = 1e-7;
constexpr double EXACT_WIDTH = 1e-6;  // the ray at a MUF
constexpr double CLEAR_FRACTION = 0.1;
constexpr std::size_t WINDOW_STEPS = 8;
constexpr std::size_t DESCENT_BATCH = 1;  // scan steps about a nose while its MUF is refined
constexpr double PROBE_LOWEST = 1.0, PROBE_RATIO = 1.5;  // MHz
constexpr double PROBE_REACH = 6.0;  // MUF over the highest plasma frequency, at most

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

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Highest point of the ray over its first n hops (NaN with fewer hops).
double apex_of(const traced_ray& ray, int n) {
  if (static_cast<int>(ray.hops.size()) < n) return NOT_A_NUMBER;
  double top = ray.hops[0].apex_height;
  for (int h = 1; h < n; ++h) top = std::max(top, ray.hops[static_cast<std::size_t>(h)].apex_height);
  return top;
}

layer_name layer_of(double apex) { return apex <= E_LAYER_TOP ? layer_name::e : layer_name::f; }

// The misses of a scan, miss[k][e] for hop count options.hops[k] at
// elevation e, and the apex of each ray up to that hop.
struct fan_values {
  std::vector<std::vector<double>> miss, apex;
};

// A local minimum of the landing range of n hops over elevation (a
// layer's skip distance): its elevation, miss and the ray's apex and group path there.
struct nose {
  int hops = 0;
  double elevation = NOT_A_NUMBER;
  double miss = NOT_A_NUMBER;  // of the least ray found, not always the minimum when below 0
  double apex = NOT_A_NUMBER;
  double group_path = NOT_A_NUMBER;
  double a = 0.0, c = 0.0;   // the scanned elevations either side
  double ma = 0.0, mc = 0.0;  // and their misses
  double low_side = 0.0;      // the scanned elevation below where its low side lands beyond D
};

// The layers sought per hop-count index, [E, F]; empty: every one.
using wanted_layers = std::vector<std::array<bool, 2>>;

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
  // frequency, with the apex of the ray up to that hop. One task per ray
  // over all frequencies, so that slow rays spread over the threads.
  // Frequency f is traced to trace_hops[f] hops; the hop counts above it
  // get NaN.
  std::vector<fan_values> scan(const std::vector<double>& frequencies, const std::vector<int>& trace_hops,
                               const std::vector<std::vector<double>>* elevations = nullptr) {
    const std::size_t nf = frequencies.size();
    auto elev_of = [&](std::size_t fi) -> const std::vector<double>& {
      return elevations != nullptr ? (*elevations)[fi] : options_.elevations;
    };
    std::size_t ne = 0;
    for (std::size_t fi = 0; fi < nf; ++fi) ne = std::max(ne, elev_of(fi).size());
    const std::size_t nk = options_.hops.size();
    std::vector<fan_values> m(nf);
    for (std::size_t fi = 0; fi < nf; ++fi) {
      m[fi].miss.assign(nk, std::vector<double>(elev_of(fi).size()));
      m[fi].apex.assign(nk, std::vector<double>(elev_of(fi).size()));
    }
    radioprop::run_tasks(pool_, nf * ne, poll_, [&](std::size_t i, const radioprop::interrupt_poll& mine) {
      const std::size_t fi = i / ne, e = i % ne;
      if (e >= elev_of(fi).size()) return;
      const int hops = trace_hops[fi];
      const traced_ray ray = trace(elev_of(fi)[e], frequencies[fi], hops, false, mine);
      for (std::size_t k = 0; k < nk; ++k) {
        const int n = options_.hops[k];
        m[fi].miss[k][e] = n <= hops ? miss(ray, n, distance_) : NOT_A_NUMBER;
        m[fi].apex[k][e] = n <= hops ? apex_of(ray, n) : NOT_A_NUMBER;
      }
    });
    return m;
  }

  int top_hops() const { return *std::max_element(options_.hops.begin(), options_.hops.end()); }

  void find_brackets(std::size_t fi, const fan_values& values, std::vector<bracket>& out) const {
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
    // Where the landing range climbs by thousands of km per degree (next to
    // a penetration edge or a ray that leaves the grid) its last digits are
    // not monotone in elevation: a bracket closed down to where both ends
    // land within that noise of D holds a root all the same.
    const auto within_noise = [&] {
      if (!(std::fabs(ma) <= LANDING_NOISE && std::fabs(mc) <= LANDING_NOISE)) return false;
      elevation = std::fabs(ma) <= std::fabs(mc) ? a : c;
      ray = rays.at(elevation, b.hops, poll);
      return true;
    };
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
      if (!(c - a > 1e-12)) return within_noise();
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
        return within_noise();
    }
    return false;
  }

  // The least landing range of n hops over [a, c], whose ends are scanned
  // (misses ma, mc) and hold a local minimum between them: a golden-section
  // search, the rays traced to trace_n hops so that the hop counts share
  // them. It stops at the first ray that lands short of D (then a low and a
  // high ray lie either side: the nearest rays beyond D on each side are
  // left in low_end and high_end) and, unless `exact`, once the parabola
  // through the least ray and its neighbours puts the minimum beyond D with
  // a margin or within the tolerance. NaN miss: a ray cut by its work bound.
  nose find_minimum(double a, double ma, double c, double mc, int n, int trace_n, ray_cache& rays,
                    const radioprop::interrupt_poll& poll, bool exact, double& low_end, double& high_end) const {
    struct sample {
      double e, m, apex, group;
    };
    std::vector<sample> seen = {{a, ma, NOT_A_NUMBER, NOT_A_NUMBER}, {c, mc, NOT_A_NUMBER, NOT_A_NUMBER}};
    auto at = [&](double e) {
      const traced_ray t = rays.at(e, trace_n, poll);
      const double m = miss(t, n, distance_);
      const bool landed = static_cast<int>(t.hops.size()) >= n;
      const double g = landed ? t.hops[static_cast<std::size_t>(n - 1)].group_path : NOT_A_NUMBER;
      seen.push_back({e, m, apex_of(t, n), g});
      return m;
    };
    constexpr double GOLDEN = 0.6180339887498949;
    double lo = a, hi = c;
    double x1 = hi - GOLDEN * (hi - lo), x2 = lo + GOLDEN * (hi - lo);
    double f1 = at(x1), f2 = at(x2);
    nose result;
    result.hops = n;
    for (int it = 0; it < MINIMUM_ITERATIONS; ++it) {
      if (std::isnan(f1) || std::isnan(f2)) return result;
      if ((!exact && (f1 < 0.0 || f2 < 0.0)) || !(hi - lo > (exact ? EXACT_WIDTH : MINIMUM_WIDTH))) break;
      if (!exact) {
        // Parabola through x1, x2 and the nearer end of the least of them.
        const bool left = f1 <= f2;
        const double xa = left ? lo : x1, xb = left ? x1 : x2, xc = left ? x2 : hi;
        const double ya = left ? (it == 0 ? ma : seen_miss(seen, lo)) : f1, yb = left ? f1 : f2,
                     yc = left ? f2 : (it == 0 ? mc : seen_miss(seen, hi));
        const double least = std::min(f1, f2);
        double yv = 0.0;
        if (std::isfinite(ya) && std::isfinite(yc) && parabola_minimum(xa, ya, xb, yb, xc, yc, yv)) {
          if (least - yv <= options_.tolerance) break;
          if (yv > 0.0 && least - yv < CLEAR_FRACTION * yv) break;
        }
      }
      if (f1 <= f2) {
        hi = x2;
        x2 = x1;
        f2 = f1;
        x1 = hi - GOLDEN * (hi - lo);
        f1 = at(x1);
      } else {
        lo = x1;
        x1 = x2;
        f1 = f2;
        x2 = lo + GOLDEN * (hi - lo);
        f2 = at(x2);
      }
    }
    const sample* best = nullptr;
    for (const sample& p : seen)
      if (!std::isnan(p.apex) && (best == nullptr || p.m < best->m)) best = &p;
    if (best == nullptr) return result;
    result.elevation = best->e;
    result.miss = best->m;
    result.apex = best->apex;
    result.group_path = best->group;
    low_end = a;
    high_end = c;
    for (const sample& p : seen) {
      if (!(p.m > 0.0)) continue;
      if (p.e < best->e && p.e > low_end) low_end = p.e;
      if (p.e > best->e && p.e < high_end) high_end = p.e;
    }
    return result;
  }

  template <class Samples>
  static double seen_miss(const Samples& seen, double e) {
    for (const auto& p : seen)
      if (p.e == e) return p.m;
    return NOT_A_NUMBER;
  }

  void add_bracket(std::vector<bracket>& out, const bracket& b) const {
    if (b.branch == ray_branch::high && !options_.high_rays) return;
    out.push_back(b);
  }

  // The turning points of one frequency's scan: every local minimum of the
  // landing range of each hop count, refined where no scanned ray lands short of
  // D, with a bracket for the low and the high ray either side of one that
  // does. The noses found go to `noses` (by hop-count index k), the
  // brackets to `out` when given. With `wanted`, only the noses of the
  // layers sought are kept: a nose of a scanned ray is dropped by its own
  // apex, and a minimum is refined unless its ray and both neighbours turn
  // in a layer not sought (the apex rises with elevation across them).
  void find_turning_points(std::size_t fi, double f, const fan_values& values, const std::vector<double>& elev,
                           int trace_n, std::vector<std::vector<nose>>& noses, std::vector<bracket>* out,
                           const radioprop::interrupt_poll& poll, const wanted_layers& wanted = {}) const {
    const std::size_t ne = elev.size();
    ray_cache rays(*this, f);
    noses.assign(options_.hops.size(), {});
    for (std::size_t k = 0; k < options_.hops.size(); ++k) {
      const int n = options_.hops[k];
      if (n > trace_n) continue;
      const auto sought = [&](double apex) {
        return wanted.empty() || std::isnan(apex) || wanted[k][layer_of(apex) == layer_name::e ? 0 : 1];
      };
      if (!wanted.empty() && !wanted[k][0] && !wanted[k][1]) continue;
      const std::vector<double>& v = values.miss[k];
      const std::vector<double>& ap = values.apex[k];
      // Where the range still falls at the top of the scan its least value
      // is there (below the critical frequency it falls to the vertical
      // ray's); where it still falls at the bottom, the nose lies below the
      // scan and its low side beyond it.
      // (A window of the scan has no such top.)
      const bool top = elev.back() == options_.elevations.back();
      for (std::size_t e = 1; e < (top ? ne : ne - 1); ++e) {
        const double here = v[e];
        const double before = v[e - 1], after = e + 1 < ne ? v[e + 1] : BEYOND;
        if (!std::isfinite(here) || std::isnan(before) || std::isnan(after)) continue;
        if (!(before > here && after >= here)) continue;
        if (here <= 0.0) {
          if (!sought(ap[e])) continue;
          // A scanned ray already lands short: the sign changes bracket the
          // rays. For the MUF the nose counts where its low ray exists.
          std::size_t j = e - 1;
          while (j > 0 && v[j] <= 0.0) --j;
          if (out == nullptr && !low_ray_exists({fi, n, elev[j], elev[j + 1], v[j], v[j + 1], ray_branch::low}, rays,
                                                poll))
            continue;
          noses[k].push_back(scanned_nose(n, elev, v, values.apex[k], e));
          noses[k].back().low_side = elev[j];
          continue;
        }
        const std::size_t ia = e - 1, ic = std::min(e + 1, ne - 1);
        if (!sought(ap[ia]) && !sought(ap[e]) && !sought(ap[ic])) continue;
        if (clearly_beyond(elev, v, ia, e, ic)) {
          if (!sought(ap[e])) continue;
          noses[k].push_back(scanned_nose(n, elev, v, values.apex[k], e));
          continue;
        }
        double low_end = elev[ia], high_end = elev[ic];
        nose z = find_minimum(elev[ia], v[ia], elev[ic], v[ic], n, trace_n, rays, poll, false, low_end,
                              high_end);
        if (std::isnan(z.miss)) continue;
        set_ends(z, elev, v, e);
        const bracket low{fi, n, low_end, z.elevation, seen_value(v, elev, low_end, rays, n, trace_n, poll), z.miss,
                          ray_branch::low};
        if (out == nullptr && z.miss < 0.0 && !low_ray_exists(low, rays, poll)) continue;
        noses[k].push_back(z);
        if (out == nullptr || !(z.miss < 0.0)) continue;
        add_bracket(*out, low);
        if (high_end > z.elevation)
          add_bracket(*out, {fi, n, z.elevation, high_end, z.miss,
                             seen_value(v, elev, high_end, rays, n, trace_n, poll), ray_branch::high});
      }
    }
  }

  // Whether the parabola through three scanned rays puts their minimum
  // beyond D by more than CLEAR_FRACTION of its distance from the least of
  // them (the test that also ends a search for a minimum early).
  static bool clearly_beyond(const std::vector<double>& elev, const std::vector<double>& v, std::size_t ia,
                             std::size_t ib, std::size_t ic) {
    if (ia == ib || ib == ic || !std::isfinite(v[ia]) || !std::isfinite(v[ic])) return false;
    double yv = 0.0;
    if (!parabola_minimum(elev[ia], v[ia], elev[ib], v[ib], elev[ic], v[ic], yv)) return false;
    return yv > 0.0 && v[ib] - yv < CLEAR_FRACTION * yv;
  }

  // The least value of the parabola through three points; false where it
  // is not convex.
  static bool parabola_minimum(double xa, double ya, double xb, double yb, double xc, double yc, double& yv) {
    const double d_ab = (yb - ya) / (xb - xa);
    const double curvature = ((yc - yb) / (xc - xb) - d_ab) / (xc - xa);
    if (!(curvature > 0.0)) return false;
    const double xv = 0.5 * (xa + xb) - d_ab / (2.0 * curvature);
    yv = ya + d_ab * (xv - xa) + curvature * (xv - xa) * (xv - xb);
    return true;
  }

  // Whether the low side of a nose holds a ray that lands at D: not where
  // the landing range jumps past D (a ray trapped in a layer that leaves
  // the grid, or the nose's low side beyond the scan).
  bool low_ray_exists(const bracket& b, ray_cache& rays, const radioprop::interrupt_poll& poll) const {
    if (!(b.m_low > 0.0)) return false;
    double elevation = 0.0;
    traced_ray ray;
    return refine(b, rays, poll, elevation, ray);
  }

  // The nose of the scanned ray e itself, unrefined.
  static nose scanned_nose(int n, const std::vector<double>& elev, const std::vector<double>& v,
                           const std::vector<double>& apex, std::size_t e) {
    nose z;
    z.hops = n;
    z.elevation = elev[e];
    z.miss = v[e];
    z.apex = apex[e];
    set_ends(z, elev, v, e);
    return z;
  }

  static void set_ends(nose& z, const std::vector<double>& elev, const std::vector<double>& v, std::size_t e) {
    const std::size_t c = std::min(e + 1, elev.size() - 1);
    z.low_side = elev[e - 1];
    z.a = elev[e - 1];
    z.c = elev[c];
    z.ma = v[e - 1];
    z.mc = v[c];
  }

  // The noses of each frequency, traced to trace_n[i] hops.
  // With `windows`, frequency i is scanned over its own elevations; only
  // the layers wanted[i] are sought there.
  std::vector<std::vector<std::vector<nose>>> noses_at(const std::vector<double>& f, const std::vector<int>& trace_n,
                                                       const std::vector<wanted_layers>& wanted,
                                                       const std::vector<std::vector<double>>* windows = nullptr) {
    const std::vector<fan_values> values = scan(f, trace_n, windows);
    std::vector<std::vector<std::vector<nose>>> out(f.size());
    radioprop::run_tasks(pool_, f.size(), poll_, [&](std::size_t i, const radioprop::interrupt_poll& mine) {
      const std::vector<double>& elev = windows != nullptr ? (*windows)[i] : options_.elevations;
      find_turning_points(i, f[i], values[i], elev, trace_n[i], out[i], nullptr, mine, wanted[i]);
    });
    return out;
  }

  // The scanned elevations from the last one landing beyond D below the
  // nose (the start of its low side) to WINDOW_STEPS steps above it: where
  // the nose of a bracketed MUF moves as the frequency changes within it.
  std::vector<double> window_of(const nose& z) const {
    const std::vector<double>& elev = options_.elevations;
    const std::size_t ne = elev.size();
    const std::size_t b = static_cast<std::size_t>(std::lower_bound(elev.begin(), elev.end(), z.low_side) - elev.begin());
    const std::size_t c = static_cast<std::size_t>(std::upper_bound(elev.begin(), elev.end(), z.c) - elev.begin());
    const std::size_t first = b > WINDOW_STEPS ? b - WINDOW_STEPS : 0;
    const std::size_t last = std::min(ne, c + WINDOW_STEPS);
    return std::vector<double>(elev.begin() + static_cast<std::ptrdiff_t>(first),
                               elev.begin() + static_cast<std::ptrdiff_t>(last));
  }

  // The modes of the distinct frequencies u, by frequency, hop count (as
  // listed) and elevation.
  std::vector<link_mode> modes_at(const std::vector<double>& u) {
    const int top = top_hops();
    const std::vector<fan_values> values = scan(u, std::vector<int>(u.size(), top));
    std::vector<std::vector<bracket>> per(u.size());
    radioprop::run_tasks(pool_, u.size(), poll_, [&](std::size_t i, const radioprop::interrupt_poll& mine) {
      std::vector<std::vector<nose>> unused;
      find_brackets(i, values[i], per[i]);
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

  std::size_t hop_index(int n) const {
    return static_cast<std::size_t>(std::find(options_.hops.begin(), options_.hops.end(), n) - options_.hops.begin());
  }

  // The least miss of the layer's noses of hop-count index k; +inf without one.
  static double least_miss(const std::vector<nose>& noses, layer_name layer, const nose** which = nullptr) {
    double least = BEYOND;
    for (const nose& z : noses)
      if (layer_of(z.apex) == layer && z.miss < least) {
        least = z.miss;
        if (which != nullptr) *which = &z;
      }
    return least;
  }

  std::vector<hop_muf> mufs(const std::vector<double>& probes, double e_top, std::array<double, 2> critical,
                            const std::vector<link_mode>& listed);

  // The miss at an elevation that was scanned or traced during a search.
  double seen_value(const std::vector<double>& v, const std::vector<double>& elev, double e, ray_cache& rays,
                    int n, int trace_n, const radioprop::interrupt_poll& poll) const {
    const auto it = std::lower_bound(elev.begin(), elev.end(), e);
    if (it != elev.end() && *it == e) return v[static_cast<std::size_t>(it - elev.begin())];
    return miss(rays.at(e, trace_n, poll), n, distance_);
  }

  // The modes of the brackets, in their order; the ray traced again with
  // points when they are asked for. One task per bracket; the brackets of
  // one frequency and scanned interval share their rays.
  std::vector<link_mode> resolve(const std::vector<bracket>& brackets,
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
  // with one brackets the highest root instead.
  for (job& j : jobs)
    for (const link_mode& m : listed) {
      if (m.hops != hops_of(j) || layer_of(m.apex) != j.layer || j.lower_bound) continue;
      if (j.bracketed && !(m.frequency > j.lo)) continue;
      const auto above = std::upper_bound(probes.begin(), probes.end(), m.frequency);
      if (above == probes.end()) continue;
      if (j.bracketed && !(m.frequency < j.hi)) continue;
      const double step = options_.elevations[1] - options_.elevations[0];
      j.lo = m.frequency;
      j.g_lo = -options_.tolerance;
      j.hi = j.bracketed && j.hi < *above ? j.hi : *above;
      if (!j.bracketed) j.g_hi = BEYOND;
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

// Highest plasma frequency of the grid (MHz), or of its rows up to E_LAYER_TOP.
double highest_plasma_frequency(const density_grid& grid, bool e_layer_only) {
  const grid_geometry& g = grid.geometry();
  double most = 0.0;
  for (std::int32_t j = 1; j <= g.nr; ++j)
    for (std::int32_t i = 1; i <= g.nh; ++i)
      if (!e_layer_only || g.h0 + (i - 1) * g.dh <= E_LAYER_TOP) most = std::max(most, grid.at(i, j));
  return std::sqrt(most * PLASMA_CONSTANT);
}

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
  result.mufs = search.mufs(muf_probes(grid, false), muf_probes(grid, true).back(),
                            {highest_plasma_frequency(grid, true), highest_plasma_frequency(grid, false)}, found);
  for (const hop_muf& h : result.mufs) result.muf.push_back(h.all.frequency);
  return result;
}

std::vector<double> muf_probes(const density_grid& grid, bool e_layer_only) {
  const double top = PROBE_REACH * highest_plasma_frequency(grid, e_layer_only);
  std::vector<double> probes = {PROBE_LOWEST};
  while (probes.back() < top) probes.push_back(probes.back() * PROBE_RATIO);
  return probes;
}

const char* layer_label(layer_name layer) { return layer == layer_name::e ? "E" : "F"; }

}  // namespace pellac
