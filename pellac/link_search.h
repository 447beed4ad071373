// The landing-range search that the link's modes and MUFs share: a fan of
// rays over the launch elevations per frequency, the roots of (landing
// range) - D refined on elevation, and the turning points of the landing
// range (each layer's nose) refined by golden section.
#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "fan_checks.h"
#include "link.h"
#include "work_pool.h"

namespace pellac::detail {

inline constexpr double BEYOND = std::numeric_limits<double>::infinity();
inline constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Landing range of hop n minus D: +inf when the ray leaves by the far edge
// or through the top first. A ray that escapes lands nowhere, and the high
// ray's range grows without bound as its elevation nears penetration, so
// the escape counts as beyond D: the high ray between the last landing and
// the first escaping elevation is bracketed too. A ray cut by its work bound
// before hop n lands nowhere known: NaN, which brackets nothing.
double miss(const traced_ray& ray, int n, double distance);

// Highest point of the ray over its first n hops (NaN with fewer hops).
double apex_of(const traced_ray& ray, int n);

inline layer_name layer_of(double apex) { return apex <= E_LAYER_TOP ? layer_name::e : layer_name::f; }

// The misses of a scan, miss[k][e] for hop count options.hops[k] at
// elevation e, the apex of each ray up to that hop, and how many of those
// hops turned above E_LAYER_TOP (a change between neighbours is a
// penetration edge between them).
struct fan_values {
  std::vector<std::vector<double>> miss, apex;
  std::vector<std::vector<int>> f_hops;
};

// How many of the ray's first n hops turn above E_LAYER_TOP (-1 with fewer hops).
int f_hops_of(const traced_ray& ray, int n);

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

// One call's search: its grid, options and pool, and no other state, so
// that the rays of a call run side by side.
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
                               const std::vector<std::vector<double>>* elevations = nullptr);

  int top_hops() const { return *std::max_element(options_.hops.begin(), options_.hops.end()); }
  std::size_t hop_index(int n) const {
    return static_cast<std::size_t>(std::find(options_.hops.begin(), options_.hops.end(), n) - options_.hops.begin());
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
    traced_ray at(double e, int hops, const radioprop::interrupt_poll& poll);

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
              traced_ray& ray) const;
  // One sign change's search; the rays it traced are added to `seen`
  // (elevation, miss), and where it fails the interval it closed last.
  bool refine_once(const bracket& b, ray_cache& rays, const radioprop::interrupt_poll& poll, double& elevation,
                   traced_ray& ray, std::vector<std::pair<double, double>>& seen, double& jump_low,
                   double& jump_high) const;

  // The least landing range of n hops over [a, c], whose ends are scanned
  // (misses ma, mc) and hold a local minimum between them: a golden-section
  // search, the rays traced to trace_n hops so that the hop counts share
  // them. It stops at the first ray that lands short of D (then a low and a
  // high ray lie either side: the nearest rays beyond D on each side are
  // left in low_end and high_end) and, unless `exact`, once the parabola
  // through the least ray and its neighbours puts the minimum beyond D with
  // a margin or within the tolerance. NaN miss: a ray cut by its work bound.
  nose find_minimum(double a, double ma, double c, double mc, int n, int trace_n, ray_cache& rays,
                    const radioprop::interrupt_poll& poll, bool exact, double& low_end, double& high_end) const;

  void add_bracket(std::vector<bracket>& out, const bracket& b) const;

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
                           const radioprop::interrupt_poll& poll, const wanted_layers& wanted = {}) const;

  // Whether the parabola through three scanned rays puts their minimum
  // beyond D by more than CLEAR_FRACTION of its distance from the least of
  // them (the test that also ends a search for a minimum early).
  static bool clearly_beyond(const std::vector<double>& elev, const std::vector<double>& v, std::size_t ia,
                             std::size_t ib, std::size_t ic);

  // The least value of the parabola through three points; false where it
  // is not convex.
  static bool parabola_minimum(double xa, double ya, double xb, double yb, double xc, double yc, double& yv);

  // Whether the low side of a nose holds a ray that lands at D: not where
  // the landing range jumps past D (a ray trapped in a layer that leaves
  // the grid, or the nose's low side beyond the scan).
  bool low_ray_exists(const bracket& b, ray_cache& rays, const radioprop::interrupt_poll& poll) const;

  // The nose of the scanned ray e itself, unrefined.
  static nose scanned_nose(int n, const std::vector<double>& elev, const std::vector<double>& v,
                           const std::vector<double>& apex, std::size_t e);

  static void set_ends(nose& z, const std::vector<double>& elev, const std::vector<double>& v, std::size_t e);

  // The miss at an elevation that was scanned or traced during a search.
  double seen_value(const std::vector<double>& v, const std::vector<double>& elev, double e, ray_cache& rays,
                    int n, int trace_n, const radioprop::interrupt_poll& poll) const;

  // The link's modes (link.cpp).
  void find_brackets(std::size_t fi, const fan_values& values, std::vector<bracket>& out) const;

  // Between two scanned rays of hop count index k that both land short of
  // D but turn in different layers lies a penetration edge, where the
  // landing range climbs without bound on either side: the edge is closed
  // in on by bisection on the layers until a ray on each side lands beyond
  // D, and each side's sign change is a bracket (the high ray below the
  // edge, the low ray above it).
  void find_edges(std::size_t fi, double f, const fan_values& values, int trace_n, std::vector<bracket>& out,
                  const radioprop::interrupt_poll& poll) const;

  // The modes of the distinct frequencies u, by frequency, hop count (as
  // listed) and elevation.
  std::vector<link_mode> modes_at(const std::vector<double>& u);

  // The modes of the brackets, in their order; the ray traced again with
  // points when they are asked for. One task per bracket; the brackets of
  // one frequency and scanned interval share their rays.
  std::vector<link_mode> resolve(const std::vector<bracket>& brackets,
                                 const std::vector<double>& frequencies);

  // The MUF search (muf_search.cpp). The noses of each frequency, traced to trace_n[i] hops.
  // With `windows`, frequency i is scanned over its own elevations; only
  // the layers wanted[i] are sought there.
  std::vector<std::vector<std::vector<nose>>> noses_at(const std::vector<double>& f, const std::vector<int>& trace_n,
                                                       const std::vector<wanted_layers>& wanted,
                                                       const std::vector<std::vector<double>>* windows = nullptr);

  // The scanned elevations from the last one landing beyond D below the
  // nose (the start of its low side) to WINDOW_STEPS steps above it: where
  // the nose of a bracketed MUF moves as the frequency changes within it.
  std::vector<double> window_of(const nose& z) const;

  // The least miss of the layer's noses of hop-count index k; +inf without one.
  static double least_miss(const std::vector<nose>& noses, layer_name layer, const nose** which = nullptr);

  std::vector<hop_muf> mufs(const std::vector<double>& probes, double e_top, std::array<double, 2> critical,
                            const std::vector<link_mode>& listed);

 private:
  traced_ray trace(double e, double f, int max_hops, bool points,
                   const radioprop::interrupt_poll& poll) const;

  double distance_;
  const density_grid& grid_;
  link_options options_;
  const radioprop::interrupt_poll& poll_;
  trace_settings base_;
  radioprop::work_pool& pool_;
};

// Highest plasma frequency of the grid (MHz), or of its rows up to E_LAYER_TOP.
double highest_plasma_frequency(const density_grid& grid, bool e_layer_only);

}  // namespace pellac::detail
