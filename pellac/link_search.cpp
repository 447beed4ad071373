#include "link_search.h"

#include <cmath>

#include "run_tasks.h"

namespace pellac::detail {

namespace {

constexpr int REFINE_ITERATIONS = 200;
constexpr int REFINE_TRIES = 8;  // sign changes searched in one scanned interval
constexpr int REFINE_PARTS = 8;
constexpr double ESCAPE_WIDTH = 1e-9;    // degrees, see refine
constexpr double STEEPEST_STEP = 1e-14;  // degrees, see refine
constexpr double LANDING_NOISE = 1.0;    // km, see refine
constexpr double LANDING_NOISE_FRACTION = 5e-3;  // of D, see refine
// The search for a least landing range: golden-section steps until the
// bracket is this narrow (degrees), or the parabola through its best rays
// puts the minimum beyond D by more than CLEAR_FRACTION of its distance
// from the least ray found.
constexpr int MINIMUM_ITERATIONS = 80;
constexpr double MINIMUM_WIDTH = 1e-7;
constexpr double EXACT_WIDTH = 1e-6;  // the ray at a MUF
constexpr double CLEAR_FRACTION = 0.1;

template <class Samples>
double seen_miss(const Samples& seen, double e) {
  for (const auto& p : seen)
    if (p.e == e) return p.m;
  return NOT_A_NUMBER;
}

}  // namespace

double miss(const traced_ray& ray, int n, double distance) {
  if (static_cast<int>(ray.hops.size()) >= n)
    return ray.hops[static_cast<std::size_t>(n - 1)].ground_range - distance;
  if (ray.ending == ray_ending::steps) return std::numeric_limits<double>::quiet_NaN();
  return BEYOND;  // fewer than n hops: it left by the edge or the top
}

double apex_of(const traced_ray& ray, int n) {
  if (static_cast<int>(ray.hops.size()) < n) return NOT_A_NUMBER;
  double top = ray.hops[0].apex_height;
  for (int h = 1; h < n; ++h) top = std::max(top, ray.hops[static_cast<std::size_t>(h)].apex_height);
  return top;
}

int f_hops_of(const traced_ray& ray, int n) {
  if (static_cast<int>(ray.hops.size()) < n) return -1;
  int count = 0;
  for (int h = 0; h < n; ++h)
    if (layer_of(ray.hops[static_cast<std::size_t>(h)].apex_height) == layer_name::f) ++count;
  return count;
}

std::vector<fan_values> link_search::scan(const std::vector<double>& frequencies, const std::vector<int>& trace_hops,
                                          const std::vector<std::vector<double>>* elevations) {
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
    m[fi].f_hops.assign(nk, std::vector<int>(elev_of(fi).size()));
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
      m[fi].f_hops[k][e] = n <= hops ? f_hops_of(ray, n) : -1;
    }
  });
  return m;
}

traced_ray link_search::ray_cache::at(double e, int hops, const radioprop::interrupt_poll& poll) {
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

bool link_search::refine(const bracket& b, ray_cache& rays, const radioprop::interrupt_poll& poll, double& elevation,
                         traced_ray& ray) const {
  // A scanned interval may hold several sign changes (a root beside a ray
  // that escapes or crosses a penetration edge). Where the search closes in
  // on a jump, the other sign changes among the rays it traced are searched
  // in turn; where none is left, the interval is scanned in REFINE_PARTS
  // parts once for sign changes the first search stepped over.
  std::vector<std::pair<double, double>> seen = {{b.e_low, b.m_low}, {b.e_high, b.m_high}};
  std::vector<std::pair<double, double>> jumps;
  const auto sign_changes = [&] {
    std::sort(seen.begin(), seen.end());
    std::vector<bracket> out;
    for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
      const auto [e0, m0] = seen[i];
      const auto [e1, m1] = seen[i + 1];
      if (!(m0 * m1 < 0.0)) continue;
      bool known = false;
      for (const auto& [lo, hi] : jumps) known = known || (e0 >= lo && e1 <= hi);
      const ray_branch branch = m0 > m1 ? ray_branch::low : ray_branch::high;
      if (known || (branch == ray_branch::high && !options_.high_rays)) continue;
      out.push_back({b.frequency, b.hops, e0, e1, m0, m1, branch});
    }
    return out;
  };
  std::vector<bracket> todo = {b};
  bool scanned = false;
  for (int tries = 0; tries < REFINE_TRIES; ++tries) {
    if (todo.empty()) {
      if (scanned) break;
      scanned = true;
      for (int p = 1; p < REFINE_PARTS; ++p) {
        const double x = b.e_low + (b.e_high - b.e_low) * p / REFINE_PARTS;
        const double m = miss(rays.at(x, b.hops, poll), b.hops, distance_);
        if (!std::isnan(m)) seen.emplace_back(x, m);
      }
      todo = sign_changes();
      if (todo.empty()) break;
    }
    const bracket next = todo.front();
    todo.erase(todo.begin());
    double jump_low = 0.0, jump_high = 0.0;
    if (refine_once(next, rays, poll, elevation, ray, seen, jump_low, jump_high)) return true;
    jumps.emplace_back(jump_low, jump_high);
    todo = sign_changes();
  }
  return false;
}

bool link_search::refine_once(const bracket& b, ray_cache& rays, const radioprop::interrupt_poll& poll,
                              double& elevation, traced_ray& ray, std::vector<std::pair<double, double>>& seen,
                              double& jump_low, double& jump_high) const {
  const double tol = options_.tolerance;
  double a = b.e_low, fa = b.m_low, c = b.e_high, fc = b.m_high;
  jump_low = a;
  jump_high = c;
  if (fa == 0.0) {
    elevation = a;
    ray = rays.at(a, b.hops, poll);
    return true;
  }
  double ma = fa, mc = fc;             // the misses at a and c, not halved
  // Where the landing range climbs by thousands of km per degree (next to
  // a penetration edge, a ray that leaves the grid or one that skims a
  // layer for hundreds of km) its last digits are not monotone in
  // elevation: a bracket closed down to where both ends land within that
  // noise of D (1 km, or 0.5 % of D on long paths) holds a root all
  // the same.
  const double noise = std::max(LANDING_NOISE, LANDING_NOISE_FRACTION * distance_);
  const auto within_noise = [&] {
    if (!(std::fabs(ma) <= noise && std::fabs(mc) <= noise)) return false;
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
    seen.emplace_back(x, fx);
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
    jump_low = a;
    jump_high = c;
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

nose link_search::find_minimum(double a, double ma, double c, double mc, int n, int trace_n, ray_cache& rays,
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

void link_search::add_bracket(std::vector<bracket>& out, const bracket& b) const {
  if (b.branch == ray_branch::high && !options_.high_rays) return;
  out.push_back(b);
}

void link_search::find_turning_points(std::size_t fi, double f, const fan_values& values, const std::vector<double>& elev,
                                      int trace_n, std::vector<std::vector<nose>>& noses, std::vector<bracket>* out,
                                      const radioprop::interrupt_poll& poll, const wanted_layers& wanted) const {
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

bool link_search::clearly_beyond(const std::vector<double>& elev, const std::vector<double>& v, std::size_t ia,
                                 std::size_t ib, std::size_t ic) {
  if (ia == ib || ib == ic || !std::isfinite(v[ia]) || !std::isfinite(v[ic])) return false;
  double yv = 0.0;
  if (!parabola_minimum(elev[ia], v[ia], elev[ib], v[ib], elev[ic], v[ic], yv)) return false;
  return yv > 0.0 && v[ib] - yv < CLEAR_FRACTION * yv;
}

bool link_search::parabola_minimum(double xa, double ya, double xb, double yb, double xc, double yc, double& yv) {
  const double d_ab = (yb - ya) / (xb - xa);
  const double curvature = ((yc - yb) / (xc - xb) - d_ab) / (xc - xa);
  if (!(curvature > 0.0)) return false;
  const double xv = 0.5 * (xa + xb) - d_ab / (2.0 * curvature);
  yv = ya + d_ab * (xv - xa) + curvature * (xv - xa) * (xv - xb);
  return true;
}

bool link_search::low_ray_exists(const bracket& b, ray_cache& rays, const radioprop::interrupt_poll& poll) const {
  if (!(b.m_low > 0.0)) return false;
  double elevation = 0.0;
  traced_ray ray;
  return refine(b, rays, poll, elevation, ray);
}

nose link_search::scanned_nose(int n, const std::vector<double>& elev, const std::vector<double>& v,
                               const std::vector<double>& apex, std::size_t e) {
  nose z;
  z.hops = n;
  z.elevation = elev[e];
  z.miss = v[e];
  z.apex = apex[e];
  set_ends(z, elev, v, e);
  return z;
}

void link_search::set_ends(nose& z, const std::vector<double>& elev, const std::vector<double>& v, std::size_t e) {
  const std::size_t c = std::min(e + 1, elev.size() - 1);
  z.low_side = elev[e - 1];
  z.a = elev[e - 1];
  z.c = elev[c];
  z.ma = v[e - 1];
  z.mc = v[c];
}

double link_search::seen_value(const std::vector<double>& v, const std::vector<double>& elev, double e, ray_cache& rays,
                               int n, int trace_n, const radioprop::interrupt_poll& poll) const {
  const auto it = std::lower_bound(elev.begin(), elev.end(), e);
  if (it != elev.end() && *it == e) return v[static_cast<std::size_t>(it - elev.begin())];
  return miss(rays.at(e, trace_n, poll), n, distance_);
}

traced_ray link_search::trace(double e, double f, int max_hops, bool points,
                              const radioprop::interrupt_poll& poll) const {
  trace_settings s = base_;
  s.e0 = e;
  s.f = f;
  s.max_hops = max_hops;
  s.record_points = points;
  return trace_hops(s, grid_, poll);
}

}  // namespace pellac::detail
