#include "predict.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "constants.h"
#include "link.h"
#include "long_path.h"
#include "option_error.h"
#include "path_ionosphere.h"
#include "threads.h"

namespace hf {

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double SHORTEST_PATH = 10.0;   // km, shorter than the steepest scanned ray lands
constexpr int METHOD_F_HOPS = 6, METHOD_E_HOPS = 3;

// The plasma grid the rays run through.
constexpr double GRID_DH = 2.0;     // km
constexpr int GRID_NH = 401;        // rows: top of the grid near 790 km
constexpr double GRID_DR = 10.0;    // km
constexpr double GRID_MARGIN = 100.0;  // km beyond the receiver

// What a link can have. Below 1 MHz the sky wave is not the method's (nor
// the ray tracer's); 100 MHz is far above any MUF. Powers from 1 uW to 10 MW,
// antenna gains from a deep null to more than the largest curtain array's,
// bandwidths from a narrow tone detector's to a wideband channel's: beyond
// them a field or an SNR overflows or loses its meaning.
constexpr double LOWEST_FREQUENCY = 1.0, HIGHEST_FREQUENCY = 100.0;  // MHz
constexpr double LOWEST_POWER = -90.0, HIGHEST_POWER = 40.0;         // dB(1 kW)
constexpr double LOWEST_GAIN = -100.0, HIGHEST_GAIN = 40.0;          // dBi
constexpr double NARROWEST_BANDWIDTH = 0.01, WIDEST_BANDWIDTH = 1e6;  // Hz

// Options are named {name}: each host spells them its own way.
[[noreturn]] void bad(const std::string& message) { throw radioprop::option_error(message); }

void check_finite(double v, const std::string& name) {
  if (!std::isfinite(v)) bad(name + " must be finite");
}

void check_point(const geo_point& p, const std::string& name) {
  check_finite(p.lat, name + " latitude");
  check_finite(p.lon, name + " longitude");
  if (p.lat < -90.0 || p.lat > 90.0) bad(name + " latitude must lie in [-90, 90] degrees");
  if (p.lon < -360.0 || p.lon > 360.0) bad(name + " longitude must lie in [-360, 360] degrees");
}

// A finite value within [lo, hi], the range written as the message gives it.
void check_range(double v, double lo, double hi, const std::string& name, const std::string& range) {
  check_finite(v, name);
  if (v < lo || v > hi) bad(name + " must lie in " + range);
}

void check_gain(const gain_pattern& g, const std::string& name, const std::string& elevations) {
  if (g.gain.empty()) bad(name + " must hold at least one gain");
  for (double v : g.gain) check_range(v, LOWEST_GAIN, HIGHEST_GAIN, name, "[-100, 40] dBi");
  if (g.elevation.empty()) {
    if (g.gain.size() != 1) bad(name + ": a gain table needs one elevation per gain");
    return;
  }
  if (g.elevation.size() != g.gain.size()) bad(name + ": a gain table needs one elevation per gain");
  for (std::size_t i = 0; i < g.elevation.size(); ++i) {
    check_range(g.elevation[i], 0.0, 90.0, elevations, "[0, 90] degrees");
    if (i > 0 && !(g.elevation[i] > g.elevation[i - 1])) bad(elevations + " must increase");
  }
}

void check_inputs(const geo_point& tx, const geo_point& rx, int month, double hour, double ssn,
                  const std::vector<double>& frequencies, const predict_options& o) {
  check_point(tx, "tx");
  check_point(rx, "rx");
  if (month < 1 || month > 12) bad("month must be a whole number in 1..12");
  check_finite(hour, "hour");
  if (hour < 0.0 || hour > 24.0) bad("hour must lie in [0, 24] (UT)");
  check_finite(ssn, "ssn");
  // The ionosphere's own range of sunspot numbers.
  if (ssn < 0.0 || ssn > 200.0) bad("ssn must lie in [0, 200]");
  if (frequencies.empty()) bad("f must hold at least one frequency");
  for (double f : frequencies) check_range(f, LOWEST_FREQUENCY, HIGHEST_FREQUENCY, "f", "[1, 100] MHz");
  const double d = great_circle_distance(tx, rx);
  if (d < SHORTEST_PATH) bad("tx and rx must lie at least 10 km apart");
  // Near the antipode the great circle, and with it the path, is not defined.
  if (d > PI * EARTH_RADIUS - SHORTEST_PATH) bad("tx and rx must lie at least 10 km from each other's antipode");
  check_range(o.power, LOWEST_POWER, HIGHEST_POWER, "{power}", "[-90, 40] dB(1 kW), 1 uW to 10 MW");
  check_gain(o.tx_gain, "{tx_gain}", "{tx_elevation}");
  check_gain(o.rx_gain, "{rx_gain}", "{rx_elevation}");
  check_range(o.bandwidth, NARROWEST_BANDWIDTH, WIDEST_BANDWIDTH, "{bandwidth}", "[0.01, 1000000] Hz");
  check_finite(o.required_snr, "{required_snr}");
  if (o.max_hops < 1 || o.max_hops > MOST_HOPS) bad("{max_hops} must be a whole number in 1.." + std::to_string(MOST_HOPS));
  if (o.threads > radioprop::MOST_THREADS)
    bad("{threads} must not exceed " + std::to_string(radioprop::MOST_THREADS));
  // The field's coefficients span the years of its epochs.
  if (plasma::igrf_year_missing(o.model)) bad(std::string("{field} 'igrf' needs {year}, ") + plasma::IGRF_YEARS);
}

double wrap_lon360(double lon) {
  double v = std::fmod(lon, 360.0);
  if (v < 0.0) v += 360.0;
  return v;
}

// foF2 and M(3000)F2 of the numerical maps, linear in the sunspot number
// between the levels 0 and 100 (held at 160); foE of the short-path method;
// fH at 300 km of its field model, whose dip gives the modified dip the maps use.
// The published outputs read the maps one hour after the Sun's UT (their
// printed control-point foF2 and every mode's loss agree only so).
control_ionosphere point_ionosphere(const geo_point& p, int month, double t, double ssn, conventions c,
                                    plasma::foF2_map_set maps, plasma::map_scratch& scratch) {
  const double r = std::min(ssn, MAX_R12);
  const field_values f300 = magnetic_field(p, 300.0);
  const double mu = std::atan(f300.dip * DEG / std::sqrt(std::cos(p.lat * DEG))) / DEG;
  const float lam = static_cast<float>(wrap_lon360(p.lon)), phi = static_cast<float>(p.lat);
  const double map_t = c == conventions::reference ? t + 1.0 : t;
  const float ut = static_cast<float>(wrap_lon360(map_t * 15.0) / 15.0);
  const plasma::map_values low = plasma::ccir_map(lam, phi, ut, month, static_cast<float>(mu), 1, scratch, maps);
  const plasma::map_values high = plasma::ccir_map(lam, phi, ut, month, static_cast<float>(mu), 2, scratch, maps);
  control_ionosphere ci;
  ci.fof2 = low.fof2 + (high.fof2 - low.fof2) * r / 100.0;
  ci.m3000 = low.m3000 + (high.m3000 - low.m3000) * r / 100.0;
  ci.foe = critical_frequency_e(p, month, t, r, c);
  ci.fh = f300.gyrofrequency;
  return ci;
}

// What the method knows of the path: dmax, the control points of the F
// modes and their ionosphere, the mirror height and the lowest orders.
struct method_path {
  double distance = 0.0;
  double dmax = LONGEST_HOP;
  double hr = 300.0;  // km, F mirror height
  int n0_f = 1, n0_e = 1;
  geo_point mid;
  control_ionosphere at_mid, near_tx, near_rx, e_point;
  double e_foe = 0.0;       // foE for the E-mode MUF
  double screen_foe = 0.0;  // foE for the E screening of the F modes
};

double horizon_hop(double h) {
  return std::min(2.0 * EARTH_RADIUS * (PI / 2.0 - MIN_ELEVATION * DEG - incidence_angle(MIN_ELEVATION, h)),
                  LONGEST_HOP);
}

int lowest_order(double distance, double h, int most) {
  const double dh = horizon_hop(h);
  for (int n = 1; n <= most; ++n)
    if (distance / n < dh) return n;
  return most + 1;
}

method_path describe_path(const geo_point& tx, const geo_point& rx, int month, double t, double ssn,
                          conventions c, plasma::foF2_map_set maps) {
  plasma::map_scratch scratch;
  method_path m;
  m.distance = great_circle_distance(tx, rx);
  const double d = m.distance;
  m.mid = path_point(tx, rx, 0.5);
  auto at = [&](double km) { return path_point(tx, rx, km / d); };
  auto iono = [&](const geo_point& p) { return point_ionosphere(p, month, t, ssn, c, maps, scratch); };
  m.at_mid = iono(m.mid);
  m.dmax = dmax(m.at_mid.fof2, m.at_mid.foe, m.at_mid.m3000);
  double m3000 = m.at_mid.m3000;
  m.n0_f = lowest_order(d, std::min(1490.0 / m3000 - 176.0, 500.0), METHOD_F_HOPS);
  if (d > m.dmax) {
    // Mirror height from the control point of lowest foF2.
    const double d0 = d / std::min(m.n0_f, METHOD_F_HOPS);
    const geo_point pts[5] = {at(1000.0), at(d0 / 2.0), m.mid, at(d - d0 / 2.0), at(d - 1000.0)};
    control_ionosphere ci[5];
    for (int i = 0; i < 5; ++i) ci[i] = i == 2 ? m.at_mid : iono(pts[i]);
    std::size_t low = c == conventions::reference ? 1 : 0;
    for (std::size_t i = low + 1; i < 5; ++i)
      if (ci[i].fof2 < ci[low].fof2) low = i;
    m3000 = ci[low].m3000;
    m.near_tx = ci[1];
    m.near_rx = ci[3];
  } else {
    m.near_tx = m.at_mid;
    m.near_rx = m.at_mid;
  }
  m.hr = std::min(1490.0 / m3000 - 176.0, 500.0);
  m.n0_e = lowest_order(d, E_MIRROR_HEIGHT, METHOD_E_HOPS);
  if (d < 2000.0) {
    m.e_foe = m.screen_foe = m.at_mid.foe;
  } else {
    const double a = critical_frequency_e(at(1000.0), month, t, ssn, c);
    const double b = critical_frequency_e(at(d - 1000.0), month, t, ssn, c);
    m.e_foe = std::min(a, b);
    m.screen_foe = std::max(a, b);
  }
  return m;
}

// The method's modes: F n0..6 with the lowest only if its hop fits dmax, E
// n0..3 below 4000 km with the lowest only if its hop is at most 2000 km.
bool method_considers(const method_path& m, layer_class layer, int n) {
  if (layer == layer_class::f) {
    if (n < m.n0_f || n > METHOD_F_HOPS) return false;
    return n > m.n0_f || m.distance / n <= m.dmax;
  }
  if (m.distance >= LONGEST_HOP || n < m.n0_e || n > METHOD_E_HOPS) return false;
  return n > m.n0_e || m.distance / n <= 2000.0;
}

double method_elevation(const method_path& m, layer_class layer, int n) {
  return mirror_elevation(m.distance / n, layer == layer_class::e ? E_MIRROR_HEIGHT : m.hr);
}

double method_muf(const method_path& m, layer_class layer, int n) {
  if (layer == layer_class::e) return e_basic_muf(m.e_foe, method_elevation(m, layer, n));
  return f2_basic_muf(n, std::min(m.n0_f, METHOD_F_HOPS), m.distance, m.dmax, m.at_mid, m.near_tx, m.near_rx);
}

// A ray that lands at the receiver, reduced to what the losses need.
struct ray_mode {
  int hops = 0;
  layer_class layer = layer_class::f;
  double launch = 0.0, arrival = 0.0, group = 0.0, apex = 0.0;
  std::vector<double> crossings;  // ground ranges of the 90 km crossings on the ray's Earth, km
};

// Ground range where the segment (r0, h0) - (r1, h1) crosses height h.
double cross(double r0, double h0, double r1, double h1, double h) {
  return r0 + (r1 - r0) * (h - h0) / (h1 - h0);
}

ray_mode reduce_ray(const pellac::link_mode& lm, double ray_distance) {
  ray_mode r;
  r.hops = lm.hops;
  r.layer = lm.apex <= pellac::E_LAYER_TOP ? layer_class::e : layer_class::f;
  r.launch = lm.elevation;
  r.group = lm.group_path;
  r.apex = lm.apex;
  const std::vector<double>& s = lm.ground_range;
  const std::vector<double>& h = lm.height;
  // Hops run between ground points (height exactly 0); per hop the first
  // upward and the last downward crossing of 90 km. Below the E layer the
  // ray is straight: between recorded points (at most 40 km of path apart)
  // a linear crossing is exact to metres.
  std::size_t start = 0;
  for (std::size_t i = 1; i < s.size() && static_cast<int>(r.crossings.size()) < 2 * r.hops; ++i) {
    if (h[i] != 0.0) continue;
    double up = NOT_A_NUMBER, down = NOT_A_NUMBER, top_range = s[start];
    double top = -1.0;
    for (std::size_t k = start; k < i; ++k) {
      if (h[k] > top) {
        top = h[k];
        top_range = s[k];
      }
      if (std::isnan(up) && h[k] < PENETRATION_HEIGHT && h[k + 1] >= PENETRATION_HEIGHT)
        up = cross(s[k], h[k], s[k + 1], h[k + 1], PENETRATION_HEIGHT);
      if (h[k] >= PENETRATION_HEIGHT && h[k + 1] < PENETRATION_HEIGHT)
        down = cross(s[k], h[k], s[k + 1], h[k + 1], PENETRATION_HEIGHT);
    }
    // A hop that turns below 90 km enters the absorbing region at its top.
    r.crossings.push_back(std::isnan(up) ? top_range : up);
    r.crossings.push_back(std::isnan(down) ? top_range : down);
    start = i;
  }
  // Arrival: the straight line from the landing back to the last crossing.
  const double re = pellac::EARTH_RADIUS_KM;
  const double theta = r.crossings.empty() ? 0.0 : (ray_distance - r.crossings.back()) / re;
  if (theta > 0.0) {
    r.arrival = std::atan((std::cos(theta) - re / (re + PENETRATION_HEIGHT)) / std::sin(theta)) / DEG;
  } else {
    r.arrival = r.launch;
  }
  return r;
}

// The plasma grid along the path, from the transmitter past the receiver.
std::vector<double> grid_values(const geo_point& tx, const geo_point& rx, int month, double hour, double ssn,
                                int nr, const plasma::model_options& model,
                                const radioprop::interrupt_poll& poll) {
  plasma::path_grid_inputs in;
  in.lon0 = tx.lon;
  in.lat0 = tx.lat;
  in.az = bearing(tx, rx);
  in.r = ssn;
  in.month = month;
  in.hour = hour;
  in.dr = GRID_DR;
  in.nr = nr;
  in.dh = GRID_DH;
  in.nh = GRID_NH;
  in.options = model;
  return plasma::path_grid(in, poll);
}

// Launch elevations scanned: the horizon, then from 0.5 degrees in
// SCAN_STEP steps up to the steepest ray that can still cover the path in
// the largest hop count, taken as a mirror at SCAN_MIRROR km. Where the
// ionosphere tilts down towards the receiver the low ray of a long hop
// leaves below 0.5 degrees and arrives above it: the reverse path's ray.
constexpr double SCAN_STEP = 0.5;       // degrees
constexpr double SCAN_MIRROR = 1000.0;  // km, above any virtual height of a reflected ray in the grid
std::vector<double> scan_elevations(double distance, int max_hops) {
  const double top = std::min(89.5, mirror_elevation(distance / max_hops, SCAN_MIRROR) + 5.0);
  std::vector<double> e = {0.0};
  for (int k = 0; 0.5 + SCAN_STEP * k <= top + 1e-9; ++k) e.push_back(0.5 + SCAN_STEP * k);
  if (e.size() < 2) e.push_back(0.5);
  return e;
}

// The ray stage: the modes of every distinct listed frequency (each
// frequency searched on its own, so a repeated or unsorted one gets the
// same rays), one per (layer, hops): the lowest low-branch ray (the method
// knows no high rays);
// and the MUF of each layer and hop count from the link search, which
// brackets it with its own probes, not with the listed frequencies.
struct ray_search {
  std::vector<std::vector<ray_mode>> rays;  // per listed frequency
  std::vector<double> muf_e, muf_f;
  std::vector<muf_ray> muf_e_ray, muf_f_ray;
};

ray_search search_rays(double ray_distance, const std::vector<double>& frequencies, const pellac::density_grid& grid,
                       const pellac::link_options& lo, const radioprop::interrupt_poll& poll) {
  std::vector<double> distinct = frequencies;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  pellac::link_options o = lo;
  o.muf = true;
  const pellac::link_result lr = pellac::find_link_modes(0.0, ray_distance, distinct, grid, o, poll);
  std::vector<std::vector<ray_mode>> per(distinct.size());
  for (const pellac::link_mode& lm : lr.modes) {
    if (lm.ray != pellac::ray_branch::low) continue;
    const std::size_t u = static_cast<std::size_t>(
        std::lower_bound(distinct.begin(), distinct.end(), lm.frequency) - distinct.begin());
    const ray_mode r = reduce_ray(lm, ray_distance);
    bool have = false;
    for (const ray_mode& q : per[u])
      if (q.hops == r.hops && q.layer == r.layer) have = true;
    if (!have) per[u].push_back(r);
  }
  ray_search out;
  for (double f : frequencies)
    out.rays.push_back(per[static_cast<std::size_t>(std::lower_bound(distinct.begin(), distinct.end(), f) -
                                                    distinct.begin())]);
  for (const pellac::hop_muf& h : lr.mufs) {
    out.muf_e.push_back(h.e.frequency);
    out.muf_f.push_back(h.f.frequency);
    out.muf_e_ray.push_back({h.e.elevation, h.e.group_path, h.e.lower_bound});
    out.muf_f_ray.push_back({h.f.elevation, h.f.group_path, h.f.lower_bound});
  }
  return out;
}

// The method's extraordinary-wave term of the n-hop F MUF on this path.
double extraordinary_gain(const method_path& m, int n) {
  return extraordinary_term(n, std::min(m.n0_f, METHOD_F_HOPS), m.distance, m.dmax, m.at_mid, m.near_tx,
                            m.near_rx);
}

// The largest gain at whole elevations 0..8 degrees: the long-path field's
// antennas, whose rays are not traced.
double low_angle_gain(const gain_pattern& g) {
  double best = g.at(0.0);
  for (int e = 1; e <= 8; ++e) best = std::max(best, g.at(e));
  return best;
}

// Beyond 7000 km: the long-path field, blended with the modes' field below
// 9000 km, and the power into the receiving antenna's low-angle gain.
void long_path_frequency(frequency_result& fr, const long_path_references& lp, const predict_options& o) {
  const double el = long_path_field(lp, fr.frequency, o.power, low_angle_gain(o.tx_gain));
  fr.field = lp.distance >= LONG_PATH_ALONE ? el : blended_field(fr.field, el, lp.distance);
  fr.power = received_power(fr.field, low_angle_gain(o.rx_gain), fr.frequency);
  fr.snr = signal_to_noise(fr.power, fr.noise, o.bandwidth);
}

predicted_mode evaluate(const path_context& path, const mode_geometry& g, double f, const predict_options& o) {
  predicted_mode m;
  m.frequency = f;
  m.hops = g.hops;
  m.layer = g.layer;
  m.launch_elevation = g.launch_elevation;
  m.arrival_elevation = g.arrival_elevation;
  m.group_path = g.path_length;
  m.muf = g.muf;
  m.crossings = g.penetration;
  m.losses = mode_loss(path, g, f);
  m.field = field_strength(o.power, o.tx_gain.at(g.launch_elevation), f, m.losses.basic);
  m.power = received_power(m.field, o.rx_gain.at(g.arrival_elevation), f);
  return m;
}

// The path stage: the method's view of the path and, beyond 7000 km, the
// long-path references.
struct path_stage {
  method_path mp;
  double distance = 0.0;   // along the arc taken, km
  bool long_only = false;  // the long way, or from 9000 km: the long-path field alone, no modes
  long_path_references long_path;
};

path_stage describe_link(const geo_point& tx, const geo_point& rx, int month, double t, double ssn,
                         const predict_options& o) {
  path_stage p;
  p.mp = describe_path(tx, rx, month, t, ssn, o.c, o.model.foF2_maps);
  const bool long_way = o.way == path_way::long_way;
  p.distance = arc_length(tx, rx, long_way);
  p.long_only = long_way || p.mp.distance >= LONG_PATH_ALONE;
  if (p.distance > SHORT_PATH_REACH) {
    plasma::map_scratch scratch;
    const ionosphere_at at = [&](const geo_point& q, double ut) {
      return point_ionosphere(q, month, ut, ssn, o.c, o.model.foF2_maps, scratch);
    };
    p.long_path = long_path(tx, rx, month, t, ssn, at, o.c, long_way);
  }
  return p;
}

// The ray-scan stage: the plasma grid along the path and, through it, the
// rays of every listed frequency and the rays' MUFs.
ray_search scan_rays(const geo_point& tx, const geo_point& rx, int month, double hour, double ssn,
                     const method_path& mp, const std::vector<double>& frequencies, const predict_options& o,
                     const radioprop::interrupt_poll& poll) {
  const int nh = o.max_hops;
  const double re = pellac::EARTH_RADIUS_KM;
  const double ray_distance = mp.distance / EARTH_RADIUS * re;
  const int nr = static_cast<int>(std::ceil((ray_distance + GRID_MARGIN) / GRID_DR)) + 1;
  const pellac::grid_geometry geom{0.0, GRID_DH, GRID_DR, nr, GRID_NH};
  const pellac::density_grid grid(grid_values(tx, rx, month, hour, ssn, nr, o.model, poll), geom);
  pellac::link_options lo;
  lo.fan.mode = pellac::stepping::precise;
  lo.fan.threads = o.threads;
  lo.fan.max_hops = nh;
  lo.fan.points = true;
  lo.muf = false;
  lo.high_rays = false;  // the method knows no high rays
  lo.hops.clear();
  for (int n = 1; n <= nh; ++n) lo.hops.push_back(n);
  lo.elevations = scan_elevations(mp.distance, nh);
  return search_rays(ray_distance, frequencies, grid, lo, poll);
}

// The MUF stage: per hop count the MUF of each layer, from the rays where
// they are traced, else the method's; and the F modes' lowest order.
struct muf_stage {
  std::vector<double> muf_f, muf_e;           // as reported, NaN where none
  std::vector<muf_ray> muf_f_ray, muf_e_ray;  // with traced rays
  std::vector<double> ordinary_f;             // the rays' own F MUFs, before the X-wave term
  int lowest_f_hops = 0;
};

muf_stage layer_mufs(const path_stage& p, const ray_search* found, const predict_options& o) {
  const method_path& mp = p.mp;
  const int nh = o.max_hops;
  muf_stage s;
  s.muf_f.assign(static_cast<std::size_t>(nh), NOT_A_NUMBER);
  s.muf_e.assign(static_cast<std::size_t>(nh), NOT_A_NUMBER);
  s.ordinary_f.assign(static_cast<std::size_t>(nh), NOT_A_NUMBER);
  if (p.long_only) {
    // The long-path basic MUF stands for them (see hf_predict).
  } else if (found != nullptr) {
    s.muf_e = found->muf_e;
    s.muf_f = found->muf_f;
    s.muf_e_ray = found->muf_e_ray;
    s.muf_f_ray = found->muf_f_ray;
    for (int n = nh; n >= 1; --n)
      if (!std::isnan(s.muf_f[static_cast<std::size_t>(n - 1)])) s.lowest_f_hops = n;
    // The rays are ordinary waves in an unmagnetised plasma; the
    // extraordinary wave reflects where fN^2 = f (f - fH), higher in
    // frequency by about fH/2 at vertical incidence, less on longer hops:
    // the F MUF takes the method's term for it.
    s.ordinary_f = s.muf_f;
    for (int n = 1; n <= nh; ++n) {
      double& v = s.muf_f[static_cast<std::size_t>(n - 1)];
      if (!std::isnan(v)) v = v + extraordinary_gain(mp, n);
    }
  } else {
    for (int n = 1; n <= nh; ++n) {
      const std::size_t k = static_cast<std::size_t>(n - 1);
      if (method_considers(mp, layer_class::f, n)) s.muf_f[k] = method_muf(mp, layer_class::f, n);
      if (method_considers(mp, layer_class::e, n)) s.muf_e[k] = method_muf(mp, layer_class::e, n);
    }
    s.lowest_f_hops = std::min(mp.n0_f, METHOD_F_HOPS);
  }
  if (s.lowest_f_hops == 0) s.lowest_f_hops = std::min(mp.n0_f, METHOD_F_HOPS);
  return s;
}

// The assembly stage, one frequency: its modes, each (layer, hops) from its
// ray where one lands, else from the method's geometry where the method
// has the mode and it is not screened or below the rays' MUF.
std::vector<predicted_mode> frequency_modes(const geo_point& tx, const geo_point& rx, const path_stage& p,
                                            const path_context& path, const muf_stage& mufs,
                                            const std::vector<ray_mode>& rays, double f, const predict_options& o) {
  const method_path& mp = p.mp;
  const int mode_hops = p.long_only ? 0 : o.max_hops;
  const double re = pellac::EARTH_RADIUS_KM;
  auto point_at = [&](double ray_range) {
    return path_point(tx, rx, (ray_range / re) / (mp.distance / EARTH_RADIUS));
  };
  std::vector<predicted_mode> here;
  for (layer_class layer : {layer_class::e, layer_class::f}) {
    const std::vector<double>& layer_muf = layer == layer_class::e ? mufs.muf_e : mufs.muf_f;
    for (int n = 1; n <= mode_hops; ++n) {
      const double ray_muf = layer_muf[static_cast<std::size_t>(n - 1)];
      const ray_mode* ray = nullptr;
      for (const ray_mode& r : rays)
        if (r.hops == n && r.layer == layer) ray = &r;
      if (ray != nullptr) {
        mode_geometry g;
        g.hops = n;
        g.layer = layer;
        g.launch_elevation = ray->launch;
        g.arrival_elevation = ray->arrival;
        g.path_length = ray->group;
        for (double s : ray->crossings) g.penetration.push_back(point_at(s));
        g.muf = std::isnan(ray_muf) ? f : std::max(ray_muf, f);
        predicted_mode m = evaluate(path, g, f, o);
        m.muf = ray_muf;
        m.apex = ray->apex;
        here.push_back(m);
        continue;
      }
      if (!method_considers(mp, layer, n)) continue;
      const double fb = std::isnan(ray_muf) ? method_muf(mp, layer, n) : ray_muf;
      const double ordinary = layer == layer_class::f ? mufs.ordinary_f[static_cast<std::size_t>(n - 1)] : ray_muf;
      const double elev = method_elevation(mp, layer, n);
      if (o.geometry == geometry_source::method) {
        // E screening of the F modes below 4000 km.
        if (layer == layer_class::f && mp.distance <= LONGEST_HOP &&
            !(1.05 * mp.screen_foe / std::cos(incidence_angle(elev, E_MIRROR_HEIGHT)) < f))
          continue;
      } else if (!(f > (std::isnan(ordinary) ? fb : ordinary)) && mp.distance <= LONGEST_HOP) {
        // Below the ordinary MUF without a ray: screened by E (which the
        // method does only up to 4000 km), or beyond the scanned
        // elevations. Between the ordinary and the extraordinary MUF the
        // X wave carries the mode without an above-MUF loss.
        continue;
      }
      predicted_mode m = evaluate(path, method_geometry(path, n, layer, elev, fb), f, o);
      m.above_muf = f > fb;
      m.apex = NOT_A_NUMBER;
      here.push_back(m);
    }
  }
  return here;
}

// The assembly stage, one frequency's sums: the modes' field and power,
// the noise, the SNR and, beyond 7000 km, the long-path field.
frequency_result frequency_sums(const geo_point& rx, int month, double t, double f,
                                const std::vector<predicted_mode>& here, const path_stage& p,
                                const predict_options& o) {
  frequency_result fr;
  fr.frequency = f;
  fr.modes = static_cast<int>(here.size());
  std::vector<double> fields, powers;
  for (const predicted_mode& m : here) {
    fields.push_back(m.field);
    powers.push_back(m.power);
  }
  fr.noise = noise_at(rx, month, t, f, o.environment);
  fr.noise_power = noise_power(fr.noise.median_sum, o.bandwidth);
  if (here.empty()) {
    fr.field = fr.power = fr.snr = NOT_A_NUMBER;
  } else {
    fr.field = power_sum(fields);
    fr.power = power_sum(powers);
    fr.snr = signal_to_noise(fr.power, fr.noise, o.bandwidth);
  }
  if (p.distance > SHORT_PATH_REACH) long_path_frequency(fr, p.long_path, o);
  return fr;
}

// The path's MUF, the highest of the layers' (the long-path basic MUF
// where there are no modes), and the LUF among the frequencies the path
// supports, those up to the MUF: above-MUF modes add to the SNR of such a
// frequency, but a frequency above the MUF (carried by above-MUF modes
// alone) is never the LUF.
void muf_and_luf(prediction& out, const path_stage& p, const predict_options& o) {
  out.muf = p.long_only ? p.long_path.bmuf : NOT_A_NUMBER;
  for (double v : out.muf_f)
    if (!std::isnan(v) && !(out.muf >= v)) out.muf = v;
  for (double v : out.muf_e)
    if (!std::isnan(v) && !(out.muf >= v)) out.muf = v;
  out.luf = NOT_A_NUMBER;
  for (const frequency_result& fr : out.frequencies)
    if (fr.frequency <= out.muf && fr.snr >= o.required_snr && !(out.luf <= fr.frequency)) out.luf = fr.frequency;
}

}  // namespace

double gain_pattern::at(double e) const {
  if (elevation.empty()) return gain.empty() ? 0.0 : gain[0];
  if (e <= elevation.front()) return gain.front();
  if (e >= elevation.back()) return gain.back();
  const auto it = std::upper_bound(elevation.begin(), elevation.end(), e);
  const std::size_t i = static_cast<std::size_t>(it - elevation.begin());
  const double w = (e - elevation[i - 1]) / (elevation[i] - elevation[i - 1]);
  return gain[i - 1] + w * (gain[i] - gain[i - 1]);
}

frequency_columns columns_of(const prediction& p) {
  frequency_columns c;
  for (const frequency_result& r : p.frequencies) {
    c.frequency.push_back(r.frequency);
    c.field.push_back(r.field);
    c.power.push_back(r.power);
    c.snr.push_back(r.snr);
    c.atmospheric.push_back(r.noise.atmospheric.fa);
    c.man_made.push_back(r.noise.man_made.fa);
    c.galactic.push_back(r.noise.galactic.fa);
    c.noise_total.push_back(r.noise.median_sum);
    c.noise_power.push_back(r.noise_power);
    c.modes.push_back(r.modes);
    c.field_upper.push_back(r.field_upper);
    c.field_lower.push_back(r.field_lower);
    c.snr_upper.push_back(r.snr_upper);
    c.snr_lower.push_back(r.snr_lower);
    c.probability.push_back(r.probability);
    c.reliability.push_back(r.reliability);
  }
  return c;
}

muf_ray_columns muf_rays_of(const prediction& p) {
  muf_ray_columns c;
  const auto fill = [&](const std::vector<muf_ray>& rays, std::size_t n, std::vector<double>& elevation,
                        std::vector<double>& group, std::vector<double>& lower_bound) {
    elevation.assign(n, NOT_A_NUMBER);
    group.assign(n, NOT_A_NUMBER);
    lower_bound.assign(n, 0.0);
    for (std::size_t k = 0; k < std::min(n, rays.size()); ++k) {
      elevation[k] = rays[k].elevation;
      group[k] = rays[k].group_path;
      lower_bound[k] = rays[k].lower_bound ? 1.0 : 0.0;
    }
  };
  fill(p.muf_f_ray, p.muf_f.size(), c.f_elevation, c.f_group, c.f_lower_bound);
  fill(p.muf_e_ray, p.muf_e.size(), c.e_elevation, c.e_group, c.e_lower_bound);
  return c;
}

prediction hf_predict(const geo_point& tx, const geo_point& rx, int month, double hour, double ssn,
                      const std::vector<double>& frequencies, const predict_options& o,
                      const radioprop::interrupt_poll& poll) {
  check_inputs(tx, rx, month, hour, ssn, frequencies, o);
  const double t = hour;
  const path_stage p = describe_link(tx, rx, month, t, ssn, o);
  const bool traced = !p.long_only && o.geometry == geometry_source::rays;
  ray_search found;
  if (traced) found = scan_rays(tx, rx, month, hour, ssn, p.mp, frequencies, o, poll);
  muf_stage mufs = layer_mufs(p, traced ? &found : nullptr, o);
  const path_context path =
      make_path(tx, rx, month, t, ssn, p.mp.dmax, p.mp.distance / mufs.lowest_f_hops, o.c);

  prediction out;
  out.distance = p.distance;
  out.long_path = p.long_path;
  if (!p.long_only && p.distance > SHORT_PATH_REACH)
    out.transition_muf =
        transition_basic_muf(std::min(p.mp.n0_f, METHOD_F_HOPS), p.mp.distance, p.mp.near_tx, p.mp.near_rx);
  const std::vector<ray_mode> no_rays;
  for (std::size_t fi = 0; fi < frequencies.size(); ++fi) {
    const double f = frequencies[fi];
    const std::vector<predicted_mode> here =
        frequency_modes(tx, rx, p, path, mufs, traced ? found.rays[fi] : no_rays, f, o);
    out.frequencies.push_back(frequency_sums(rx, month, t, f, here, p, o));
    out.modes.insert(out.modes.end(), here.begin(), here.end());
  }
  out.muf_f = std::move(mufs.muf_f);
  out.muf_e = std::move(mufs.muf_e);
  out.muf_f_ray = std::move(mufs.muf_f_ray);
  out.muf_e_ray = std::move(mufs.muf_e_ray);
  muf_and_luf(out, p, o);
  add_variability(out, tx, rx, month, t, ssn, o);
  return out;
}

}  // namespace hf
