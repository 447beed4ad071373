#include "trace_3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "constants.h"
#include "input_limits.h"
#include "option_error.h"
#include "run_tasks.h"
#include "work_pool.h"

namespace pellac {

const char* ending_name(ending_3d e) {
  switch (e) {
    case ending_3d::top:
      return "top";
    case ending_3d::volume:
      return "volume";
    case ending_3d::hops:
      return "hops";
    case ending_3d::steps:
      return "steps";
    case ending_3d::evanescent:
      return "evanescent";
    case ending_3d::stalled:
      return "stalled";
  }
  return "hops";
}

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double RAD_PER_DEG = 1.0 / DEG_PER_RAD;
// State: r (km), colatitude theta, longitude phi (rad), the index vector k in
// the local (up, south, east) frame, phase path (km), absorption (nepers).
constexpr int STATE = 8;
using state = std::array<double, STATE>;

// Steps stay within four rows of the grid's heights and one cell across,
// so that no stage steps over a layer of the medium unseen (a grid value's
// spline spans six rows), and within MOST_STEP_KM.
constexpr double MOST_STEP_KM = 100.0;
constexpr double LEAST_STEP_KM = 1e-7;
// Closer to a pole than this the spherical coordinates lose their precision.
const double POLE_SINE = std::sin(0.1 * RAD_PER_DEG);

struct ray_medium {
  const volume_medium& medium;
  wave_mode wave;
  double f, f2;
};

// Terms of the medium at a point of the ray.
struct evaluation {
  double x = 0, y2 = 0, l = 0;
  std::array<double, 3> y{};  // Y vector, local frame
  bool inside = true;
};

double dot3(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Y = fH / f, X = fp^2 / f^2 and L = (Y.k)^2 / k.k at the state's point.
void medium_terms(const state& s, const ray_medium& m, medium_sample& ms, evaluation& e) {
  m.medium.sample(s[0], s[1], s[2], m.wave != wave_mode::none, ms);
  e.inside = ms.inside;
  e.x = ms.fp2 / m.f2;
  if (m.wave == wave_mode::none) return;
  for (int i = 0; i < 3; ++i) e.y[static_cast<std::size_t>(i)] = ms.fh[static_cast<std::size_t>(i)] / m.f;
  e.y2 = dot3(e.y.data(), e.y.data());
  const double yk = dot3(e.y.data(), &s[3]);
  e.l = yk * yk / dot3(&s[3], &s[3]);
}

// The Hamiltonian, of which only the zero surface matters: the rates per
// unit group path are the same for any function with the same zeros.
// H = k.k - n^2(X, Y, L) with the index of the wave; for the ordinary wave
// where k.k < 0.01, the dispersion relation as Booker's quartic multiplied
// out to a polynomial in k (kappa = k.k, p = (Y.k)^2):
//   H = a kappa^2 + X p (kappa - 1) - b kappa + c,
//   a = 1 - X - Y^2, b = 2 (1 - X)^2 - Y^2 (2 - X), c = (1 - X) ((1 - X)^2 - Y^2),
// whose two sheets are the two waves. It stays smooth where k passes near 0,
// as the ordinary wave's does at its reflection at vertical incidence, where
// n^2(psi) turns with the direction of a vanishing k. Elsewhere k.k - n^2
// is kept: its flow off the surface holds k.k - n^2 itself, where the
// quartic's holds its own value, which the sheets' nearness turns into a
// larger k.k - n^2 (and at X = 0 the sheets meet). H_k, H_x: gradients in k and
// in (r, theta, phi) at fixed k; g = k.H_k - omega dH/domega, the group path
// per unit parameter (X scales as f^-2, Y as f^-1).
struct hamiltonian {
  double hk[3], hx[3], g;
};
constexpr double QUARTIC_BELOW_N2 = 0.01;

// Y.dY/dx_j and k.dY/dx_j.
struct field_slopes {
  double y_dy, k_dy;
};
field_slopes slopes_of_field(const double* y, const double* k, const medium_sample& ms, double f, int j) {
  field_slopes s{0.0, 0.0};
  for (int i = 0; i < 3; ++i) {
    const double d = ms.dfh[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] / f;
    s.y_dy += y[i] * d;
    s.k_dy += k[i] * d;
  }
  return s;
}

hamiltonian index_hamiltonian(const double* k, const evaluation& e, const double* dx, const medium_sample& ms,
                              const ray_medium& m) {
  hamiltonian t{};
  const double kk = dot3(k, k);
  const index_terms it = refractive_index(m.wave, e.x, e.y2, e.l);
  if (m.wave == wave_mode::none) {
    for (int j = 0; j < 3; ++j) {
      t.hk[j] = 2.0 * k[j];
      t.hx[j] = dx[j];
    }
    t.g = 2.0 * kk + 2.0 * e.x;
    return t;
  }
  const double* y = e.y.data();
  const double yk = dot3(y, k);
  for (int i = 0; i < 3; ++i) t.hk[i] = 2.0 * k[i] - it.dl * (2.0 * yk * y[i] / kk - 2.0 * (yk * yk) * k[i] / (kk * kk));
  for (int j = 0; j < 3; ++j) {
    const field_slopes fs = slopes_of_field(y, k, ms, m.f, j);
    const double ydy = fs.y_dy, kdy = fs.k_dy;
    t.hx[j] = -it.dx * dx[j] - it.dy2 * 2.0 * ydy - it.dl * 2.0 * yk * kdy / kk;
  }
  t.g = 2.0 * kk - 2.0 * e.x * it.dx - 2.0 * e.y2 * it.dy2 - 2.0 * e.l * it.dl;
  return t;
}

hamiltonian hamiltonian_terms(const double* k, const evaluation& e, const medium_sample& ms, const ray_medium& m) {
  double dx[3];
  for (int j = 0; j < 3; ++j) dx[j] = ms.dfp2[static_cast<std::size_t>(j)] / m.f2;
  const double kk = dot3(k, k);
  if (m.wave != wave_mode::ordinary || kk > QUARTIC_BELOW_N2) return index_hamiltonian(k, e, dx, ms, m);
  hamiltonian t{};
  const double x = e.x, y2 = e.y2, u = 1.0 - x;
  const double* y = e.y.data();
  const double yk = dot3(y, k);
  const double p = yk * yk;
  const double a = u - y2;
  const double b = 2.0 * (u * u) - y2 * (2.0 - x);
  const double h_x = -(kk * kk) + p * (kk - 1.0) + (4.0 * u - y2) * kk - 3.0 * (u * u) + y2;
  const double h_y2 = -(kk * kk) + (2.0 - x) * kk - u;
  const double h_p = x * (kk - 1.0);
  const double radial = 2.0 * (2.0 * a * kk + x * p - b);
  for (int i = 0; i < 3; ++i) t.hk[i] = radial * k[i] + 2.0 * h_p * yk * y[i];
  for (int j = 0; j < 3; ++j) {
    const field_slopes fs = slopes_of_field(y, k, ms, m.f, j);
    const double ydy = fs.y_dy, kdy = fs.k_dy;
    t.hx[j] = h_x * dx[j] + h_y2 * 2.0 * ydy + h_p * 2.0 * yk * kdy;
  }
  t.g = dot3(k, t.hk) + 2.0 * x * h_x + 2.0 * y2 * h_y2 + 2.0 * p * h_p;
  return t;
}

// d state / d group path.
void rates(const state& s, const ray_medium& m, state& ds, evaluation& e) {
  medium_sample ms;
  medium_terms(s, m, ms, e);
  const double r = s[0], th = s[1];
  const double* k = &s[3];
  const hamiltonian h = hamiltonian_terms(k, e, ms, m);
  const double g = h.g;
  const double st = std::sin(th), ct = std::cos(th);
  const double rdot = h.hk[0];
  const double thdot = h.hk[1] / r;
  const double phdot = h.hk[2] / (r * st);
  ds[0] = rdot / g;
  ds[1] = thdot / g;
  ds[2] = phdot / g;
  ds[3] = (-h.hx[0] + k[1] * thdot + k[2] * st * phdot) / g;
  ds[4] = (-h.hx[1] - k[1] * rdot + k[2] * r * ct * phdot) / (r * g);
  ds[5] = (-h.hx[2] - k[2] * st * rdot - k[2] * r * ct * thdot) / (r * st * g);
  const double pdot = dot3(k, h.hk);
  ds[6] = pdot / g;
  // Weak absorption along the real ray: the amplitude falls by
  // exp(-(omega / c) chi k.ds / |k|), chi = -Im n with collisions.
  const double z = ms.nu / (2.0 * 3.141592653589793 * 1e6 * m.f);
  const double chi = -complex_index(m.wave, e.x, e.y2, e.l, z).imag();
  ds[7] = WAVENUMBER_PER_MHZ * m.f * chi * (pdot / std::sqrt(dot3(k, k))) / g;
}

// Dormand and Prince (1980) 5(4) pair, fifth-order advance.
constexpr double C2 = 1.0 / 5, C3 = 3.0 / 10, C4 = 4.0 / 5, C5 = 8.0 / 9;
constexpr double A21 = 1.0 / 5;
constexpr double A31 = 3.0 / 40, A32 = 9.0 / 40;
constexpr double A41 = 44.0 / 45, A42 = -56.0 / 15, A43 = 32.0 / 9;
constexpr double A51 = 19372.0 / 6561, A52 = -25360.0 / 2187, A53 = 64448.0 / 6561, A54 = -212.0 / 729;
constexpr double A61 = 9017.0 / 3168, A62 = -355.0 / 33, A63 = 46732.0 / 5247, A64 = 49.0 / 176,
                 A65 = -5103.0 / 18656;
constexpr double B1 = 35.0 / 384, B3 = 500.0 / 1113, B4 = 125.0 / 192, B5 = -2187.0 / 6784, B6 = 11.0 / 84;
// Fifth- minus fourth-order weights.
constexpr double E1 = 71.0 / 57600, E3 = -71.0 / 16695, E4 = 71.0 / 1920, E5 = -17253.0 / 339200,
                 E6 = 22.0 / 525, E7 = -1.0 / 40;

// Bound of the change of k.k - n^2 over one step, times the tolerance.
constexpr double DRIFT_BOUND = 1e-10;

struct stepper {
  const ray_medium& m;
  double tolerance;
  std::array<state, 7> k{};
  bool first_valid = false;  // k[0] holds the rates at the current state
  bool inside = true;         // the last evaluated state lies within the volume
  evaluation last{};          // the medium's terms at the last evaluated state
  double residual = 0.0;      // k.k - n^2 at the current state
  std::int64_t evaluations = 0;

  void eval(const state& s, state& ds) {
    rates(s, m, ds, last);
    inside = last.inside;
    ++evaluations;
  }

  // Where the ordinary wave's Hamiltonian is the quartic.
  bool quartic_near(const state& s) const {
    return m.wave == wave_mode::ordinary && dot3(&s[3], &s[3]) <= QUARTIC_BELOW_N2;
  }

  // k.k - n^2 at s, just evaluated.
  double residual_at(const state& s) const {
    return dot3(&s[3], &s[3]) - refractive_index(m.wave, last.x, last.y2, last.l).n2;
  }

  // The rates at the current state y, before the first step from it.
  void begin(const state& y) {
    eval(y, k[0]);
    residual = residual_at(y);
    first_valid = true;
  }

  // y_new = y advanced by h; the error estimate in err when asked.
  void advance(const state& y, double h, state& y_new, state* err) {
    if (!first_valid) begin(y);
    state t;
    const auto stage = [&](int n, std::initializer_list<double> a) {
      for (int i = 0; i < STATE; ++i) {
        double sum = 0.0;
        int j = 0;
        for (double c : a) sum += c * k[static_cast<std::size_t>(j++)][static_cast<std::size_t>(i)];
        t[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i)] + h * sum;
      }
      eval(t, k[static_cast<std::size_t>(n)]);
    };
    stage(1, {A21});
    stage(2, {A31, A32});
    stage(3, {A41, A42, A43});
    stage(4, {A51, A52, A53, A54});
    stage(5, {A61, A62, A63, A64, A65});
    for (std::size_t i = 0; i < STATE; ++i)
      y_new[i] = y[i] + h * (B1 * k[0][i] + B3 * k[2][i] + B4 * k[3][i] + B5 * k[4][i] + B6 * k[5][i]);
    if (err) {
      eval(y_new, k[6]);
      for (std::size_t i = 0; i < STATE; ++i)
        (*err)[i] = h * (E1 * k[0][i] + E3 * k[2][i] + E4 * k[3][i] + E5 * k[4][i] + E6 * k[5][i] + E7 * k[6][i]);
    }
  }

  // Error against absolute bounds: 1 mm of position, 1e-9 of the index
  // vector (a turn of 1 mm in 1000 km; 3e-13 where the quartic is the
  // Hamiltonian, whose steps the change of k.k - n^2 does not bound), 1 mm
  // of phase path and 1e-9 of a neper, each with 1e-11 of the value, all
  // times the tolerance.
  double error_norm(const state& y, const state& y_new, const state& err, bool quartic) const {
    static constexpr double ATOL[STATE] = {1e-6, 1e-6 / EARTH_RADIUS_KM, 1e-6 / EARTH_RADIUS_KM, 1e-9, 1e-9, 1e-9,
                                           1e-6, 1e-9};
    double worst = 0.0;
    for (std::size_t i = 0; i < STATE; ++i) {
      const double bound = quartic && i >= 3 && i < 6 ? 3e-13 : ATOL[i];
      const double scale =
          tolerance * (bound + 1e-11 * std::max(std::fabs(y[i]), std::fabs(y_new[i])) * (i >= 6 ? 1.0 : 0.0));
      const double q = std::fabs(err[i]) / scale;
      if (!(q <= worst)) worst = q;  // NaN counts as the worst
    }
    return worst;
  }

  // One accepted step from y; h is the trial and leaves the proposal.
  // Returns the length taken, 0 when no step below LEAST_STEP_KM is accepted.
  double step(state& y, double& h, double h_max) {
    h = std::min(h, h_max);
    bool rejected = false;
    for (;;) {
      state y_new, err;
      advance(y, h, y_new, &err);
      // The exact flow keeps k.k - n^2: its change over the step is an error
      // of the step itself, which the estimate can miss where the step
      // crosses a row of the grid (a derivative of the rates jumps there). Near
      // the ordinary wave's reflection the quartic is the Hamiltonian and
      // k.k - n^2 is not what its flow keeps.
      const bool quartic = quartic_near(y) || quartic_near(y_new);
      double e = error_norm(y, y_new, err, quartic);
      const double r_new = residual_at(y_new);
      if (!quartic) {
        const double drift = std::fabs(r_new - residual) / (tolerance * DRIFT_BOUND);
        if (!(drift <= e)) e = drift;  // NaN counts as the worst
      }
      if (e <= 1.0) {
        const double taken = h;
        y = y_new;
        residual = r_new;
        k[0] = k[6];
        first_valid = true;
        double grow = e > 0.0 ? 0.9 * std::pow(e, -0.2) : 5.0;
        grow = std::clamp(grow, 0.2, rejected ? 1.0 : 5.0);
        h = std::min(h * grow, h_max);
        return taken;
      }
      rejected = true;
      const double shrink = std::isfinite(e) ? std::clamp(0.9 * std::pow(e, -0.25), 0.1, 0.9) : 0.1;
      h *= shrink;
      if (h < LEAST_STEP_KM) return 0.0;
    }
  }
};

struct vec3 {
  double x, y, z;
};
vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator+(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator*(double s, const vec3& a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(const vec3& a, const vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const vec3& a) { return std::sqrt(dot(a, a)); }

// Unit vector of the point (theta, phi) and its south and east directions.
vec3 radial(double th, double ph) { return {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)}; }
vec3 south(double th, double ph) { return {std::cos(th) * std::cos(ph), std::cos(th) * std::sin(ph), -std::sin(th)}; }
vec3 east(double ph) { return {-std::sin(ph), std::cos(ph), 0.0}; }

double wrapped_lon(double phi) {
  double lon = std::fmod(phi * DEG_PER_RAD, 360.0);
  if (lon > 180.0) lon -= 360.0;
  if (lon <= -180.0) lon += 360.0;
  return lon;
}

// The n^2 of the wave normal k at state s (k of any length).
double index_squared(const state& s, const ray_medium& m, evaluation& e) {
  medium_sample ms;
  medium_terms(s, m, ms, e);
  return refractive_index(m.wave, e.x, e.y2, e.l).n2;
}

struct tracer {
  const launch_3d& launch;
  const options_3d& options;
  ray_medium m;
  const radioprop::interrupt_poll& poll;
  vec3 origin{}, right{};  // the launch point and the normal of its great circle, to the right

  void record(ray_3d& ray, const state& y, double group) const {
    point_3d p;
    p.lat = 90.0 - y[1] * DEG_PER_RAD;
    p.lon = wrapped_lon(y[2]);
    p.height = y[0] - EARTH_RADIUS_KM;
    p.group = group;
    p.phase = y[6];
    p.absorption = DB_PER_NEPER * y[7];
    p.k[0] = y[3];
    p.k[1] = y[4];
    p.k[2] = y[5];
    ray.points.push_back(p);
  }

  hop_3d landing(const state& y, double group, const state& ds, double apex_h, const state& apex) const {
    hop_3d hop;
    const double th = y[1], ph = y[2];
    hop.lat = 90.0 - th * DEG_PER_RAD;
    hop.lon = wrapped_lon(ph);
    const vec3 p = radial(th, ph);
    hop.ground_range = EARTH_RADIUS_KM * std::atan2(norm(cross(origin, p)), dot(origin, p));
    hop.deviation = EARTH_RADIUS_KM * std::asin(std::clamp(dot(p, right), -1.0, 1.0));
    // The ray's direction of travel in the local frame.
    const double v_up = ds[0], v_south = y[0] * ds[1], v_east = y[0] * std::sin(th) * ds[2];
    double b = std::atan2(v_east, -v_south) * DEG_PER_RAD;
    if (b < 0.0) b += 360.0;
    hop.bearing = b;
    hop.elevation = std::atan2(-v_up, std::hypot(v_south, v_east)) * DEG_PER_RAD;
    hop.group = group;
    hop.phase = y[6];
    hop.absorption = DB_PER_NEPER * y[7];
    hop.apex_height = apex_h;
    hop.apex_lat = 90.0 - apex[1] * DEG_PER_RAD;
    hop.apex_lon = wrapped_lon(apex[2]);
    hop.loss = NaN;
    polarisation(y, hop);
    return hop;
  }

  // The characteristic polarisation of the wave at the landing point.
  void polarisation(const state& y, hop_3d& hop) const {
    evaluation e;
    index_squared(y, m, e);
    const polarisation_ellipse pe = characteristic_polarisation(m.wave, e.x, e.y2, e.l);
    if (m.wave == wave_mode::none) {
      hop.axial_ratio = NaN;
      hop.tilt = NaN;
      return;
    }
    const vec3 k = {y[3], y[4], y[5]};
    const vec3 kh = (1.0 / norm(k)) * k;
    const vec3 yv = {e.y[0], e.y[1], e.y[2]};
    // The extraordinary wave turns with the electrons, right-handed about the
    // field; the ordinary wave the other way.
    const double about_k = dot(yv, kh) >= 0.0 ? 1.0 : -1.0;
    const double sense = (m.wave == wave_mode::extraordinary ? 1.0 : -1.0) * about_k;
    hop.axial_ratio = sense * pe.axial_ratio;
    const vec3 across = yv - dot(yv, kh) * kh;  // the field's part in the wave front
    const double a = norm(across);
    if (!(a > 0.0)) {
      hop.tilt = NaN;
      return;
    }
    const vec3 x_axis = (1.0 / a) * across;
    const vec3 major = pe.major_along_field ? x_axis : cross(kh, x_axis);
    const vec3 up = {1.0, 0.0, 0.0};
    vec3 h = cross(kh, up);
    h = (1.0 / norm(h)) * h;
    const vec3 v = cross(kh, h);
    double t = std::atan2(dot(major, v), dot(major, h)) * DEG_PER_RAD;
    if (t > 90.0) t -= 180.0;
    if (t <= -90.0) t += 180.0;
    hop.tilt = t;
  }

  ray_3d run() {
    ray_3d ray;
    ray.launch = launch;
    const double th0 = (90.0 - launch.lat) * RAD_PER_DEG, ph0 = launch.lon * RAD_PER_DEG;
    const double e0 = launch.elevation * RAD_PER_DEG, b0 = launch.bearing * RAD_PER_DEG;
    origin = radial(th0, ph0);
    const vec3 dir = std::cos(b0) * (-1.0 * south(th0, ph0)) + std::sin(b0) * east(ph0);  // north and east
    right = cross(dir, origin);

    state y{EARTH_RADIUS_KM + launch.height, th0, ph0, std::sin(e0), -std::cos(e0) * std::cos(b0),
            std::cos(e0) * std::sin(b0), 0.0, 0.0};
    evaluation e;
    const double n2 = index_squared(y, m, e);
    if (!(n2 > 0.0)) {
      ray.ending = ending_3d::evanescent;
      return ray;
    }
    const double n = std::sqrt(n2);
    for (int i = 3; i < 6; ++i) y[static_cast<std::size_t>(i)] *= n;

    const double top = EARTH_RADIUS_KM + m.medium.top_km();
    const plasma::volume_grid& grid = m.medium.grid();
    const double cells[3] = {4.0 * grid.height.step, grid.lat.step * RAD_PER_DEG, grid.lon.step * RAD_PER_DEG};
    // The longest step from the current state, by its rates of r, theta, phi.
    const auto step_bound = [&](const state& ds) {
      double b = MOST_STEP_KM;
      for (std::size_t i = 0; i < 3; ++i)
        if (std::fabs(ds[i]) * b > cells[i]) b = cells[i] / std::fabs(ds[i]);
      return b;
    };
    const double h_start = std::min(1.0, cells[0]);
    stepper st{m, options.tolerance};
    double group = 0.0, last_record = 0.0;
    double h = h_start;
    if (options.points) record(ray, y, group);
    double apex_h = -1.0;
    state apex = y;
    ray.ending = ending_3d::steps;
    while (ray.steps < options.max_steps) {
      if ((ray.steps & 255) == 0) poll.check();
      const state before = y;
      if (!st.first_valid) st.begin(y);
      const state rate_before = st.k[0];
      const double taken = st.step(y, h, step_bound(rate_before));
      if (taken == 0.0) {
        // No step passes the error bounds: a singular point of the equations
        // (k along the field where the two waves meet, or a NaN rate).
        ray.ending = ending_3d::stalled;
        break;
      }
      ++ray.steps;
      group += taken;
      if (y[0] - EARTH_RADIUS_KM > apex_h) {
        apex_h = y[0] - EARTH_RADIUS_KM;
        apex = y;
      }
      if (rate_before[0] > 0.0 && st.k[0][0] <= 0.0) {
        // The top of the hop within the step: where the rate of r is 0, by
        // the Illinois form of regula falsi on fresh advances from the
        // step's start, to 1 mm. The stepper's rates and inside flag at the
        // step's end are kept.
        const state rate_after = st.k[0];
        const bool inside_after = st.inside;
        double lo = 0.0, hi = taken, f_lo = rate_before[0], f_hi = rate_after[0];
        double s = taken;
        state top_point = y, ds;
        int side = 0;
        for (int it = 0; it < 40; ++it) {
          double next = hi - f_hi * (hi - lo) / (f_hi - f_lo);
          if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
          const bool done = std::fabs(next - s) < 1e-6;
          s = next;
          st.k[0] = rate_before;
          st.advance(before, s, top_point, nullptr);
          st.eval(top_point, ds);
          if (done || ds[0] == 0.0) break;
          if (ds[0] > 0.0) {
            lo = s;
            f_lo = ds[0];
            if (side < 0) f_hi *= 0.5;
            side = -1;
          } else {
            hi = s;
            f_hi = ds[0];
            if (side > 0) f_lo *= 0.5;
            side = 1;
          }
        }
        st.k[0] = rate_after;
        st.inside = inside_after;
        if (top_point[0] - EARTH_RADIUS_KM > apex_h) {
          apex_h = top_point[0] - EARTH_RADIUS_KM;
          apex = top_point;
        }
      }
      if (y[0] < EARTH_RADIUS_KM && before[0] >= EARTH_RADIUS_KM) {
        // The contact within the step: its length by the secant method on
        // the height of fresh advances from the step's start.
        double lo = 0.0, hi = taken;
        double f_lo = before[0] - EARTH_RADIUS_KM, f_hi = y[0] - EARTH_RADIUS_KM;
        state at = y;
        double s = taken;
        for (int it = 0; it < 60 && std::fabs(at[0] - EARTH_RADIUS_KM) > 1e-9; ++it) {
          s = hi - f_hi * (hi - lo) / (f_hi - f_lo);
          if (!(s > lo && s < hi)) s = 0.5 * (lo + hi);
          st.first_valid = false;
          st.advance(before, s, at, nullptr);
          const double fs = at[0] - EARTH_RADIUS_KM;
          if ((fs < 0.0) == (f_hi < 0.0)) {
            hi = s;
            f_hi = fs;
          } else {
            lo = s;
            f_lo = fs;
          }
        }
        y = at;
        group += s - taken;
        y[0] = EARTH_RADIUS_KM;
        state ds;
        evaluation ev;
        rates(y, m, ds, ev);
        ray.hops.push_back(landing(y, group, ds, apex_h, apex));
        if (options.points) {
          record(ray, y, group);
          last_record = group;
        }
        // Specular reflection: the vertical component turns over.
        y[3] = -y[3];
        st.first_valid = false;
        apex_h = -1.0;
        h = h_start;
        if (static_cast<int>(ray.hops.size()) >= options.max_hops) {
          ray.ending = ending_3d::hops;
          return ray;
        }
        continue;
      }
      // The step's last evaluation was at its end, the new y.
      const bool out = !st.inside || std::sin(y[1]) < POLE_SINE;
      if (y[0] > top || out) {
        if (options.points) record(ray, y, group);
        ray.ending = y[0] > top ? ending_3d::top : ending_3d::volume;
        return ray;
      }
      if (options.points && group - last_record >= options.point_spacing) {
        record(ray, y, group);
        last_record = group;
      }
    }
    if (options.points) record(ray, y, group);
    return ray;
  }
};

// Angle steps of the neighbouring rays, degrees.
constexpr double NEIGHBOUR_DEG = 1e-3;

// Spreading loss of each hop from the landings of the ray and of its two
// neighbours (elevation and bearing each NEIGHBOUR_DEG more): the area of the
// ray tube's footprint across the arriving ray per unit solid angle at the
// launch gives the equivalent distance, held to at least a tenth of the
// group path as in the plane tracer.
void spreading(ray_3d& ray, const ray_3d& de, const ray_3d& db) {
  const double cos_e0 = std::cos(ray.launch.elevation * RAD_PER_DEG);
  const double step = NEIGHBOUR_DEG * RAD_PER_DEG;
  for (std::size_t i = 0; i < ray.hops.size(); ++i) {
    hop_3d& hop = ray.hops[i];
    if (i >= de.hops.size() || i >= db.hops.size()) continue;
    const auto at = [](const hop_3d& x) {
      return EARTH_RADIUS_KM * radial((90.0 - x.lat) * RAD_PER_DEG, x.lon * RAD_PER_DEG);
    };
    const vec3 p = at(hop);
    const vec3 a = (1.0 / step) * (at(de.hops[i]) - p);
    const vec3 b = (1.0 / step) * (at(db.hops[i]) - p);
    const double area = norm(cross(a, b)) * std::sin(hop.elevation * RAD_PER_DEG) / cos_e0;
    double d = std::sqrt(area);
    if (!(d >= 0.1 * hop.group)) d = 0.1 * hop.group;  // NaN too
    const double ratio = WAVELENGTH_FACTOR_KM_MHZ / (ray.launch.frequency * FOUR_PI * d);
    hop.loss = -10.0 * std::log10(ratio * ratio);
  }
}

void check_fan(double lat, double lon, double height, const std::vector<double>& elevations,
               const std::vector<double>& bearings, const std::vector<double>& frequencies,
               const volume_medium& medium, const options_3d& o) {
  const auto fail = [](const std::string& text) { throw radioprop::option_error(text); };
  if (!(std::isfinite(lat) && lat >= -90.0 && lat <= 90.0 && std::isfinite(lon)))
    fail("origin must be [latitude longitude height] with a latitude from -90 to 90 degrees");
  if (std::sin((90.0 - lat) * RAD_PER_DEG) < POLE_SINE)
    fail("origin must have a latitude from -89.9 to 89.9 degrees: rays end within 0.1 degrees of a pole");
  if (!(std::isfinite(height) && height >= 0.0 && height < medium.top_km()))
    fail("origin height must lie from 0 up to below the volume's top, " + std::to_string(medium.top_km()) + " km");
  medium_sample ms;
  medium.sample(EARTH_RADIUS_KM + height, (90.0 - lat) * RAD_PER_DEG, lon * RAD_PER_DEG, false, ms);
  if (!ms.inside) fail("origin must lie within the volume's latitudes and longitudes");
  for (double e : elevations)
    if (!(e >= -90.0 && e <= 90.0)) fail("elevation must hold finite elevations from -90 to 90 degrees");
  if (height == 0.0)
    for (double e : elevations)
      if (e < 0.0) fail("elevation holds a launch into the ground: from the ground, elevations must be at least 0");
  for (double b : bearings)
    if (!std::isfinite(b)) fail("bearing must hold finite bearings in degrees");
  for (double f : frequencies)
    if (!(f >= MIN_FREQUENCY_MHZ && f <= 1e6)) fail("f must hold finite frequencies from 1 to 1000000 MHz");
  const std::size_t n = std::max({elevations.size(), bearings.size(), frequencies.size()});
  for (std::size_t len : {elevations.size(), bearings.size(), frequencies.size()})
    if (len != 1 && len != n) fail("elevation, bearing and f must have equal lengths or length 1");
  if (n == 0 || elevations.empty() || bearings.empty() || frequencies.empty())
    fail("elevation, bearing and f must not be empty");
  if (o.max_hops < 1 || o.max_hops > MAX_HOPS) fail("{max_hops} must be a whole number from 1 to 10");
  if (!(o.point_spacing >= 0.0 && std::isfinite(o.point_spacing)))
    fail("{point_spacing} must be a finite number of km, at least 0");
  if (!(o.tolerance >= 1e-3 && o.tolerance <= 1e6)) fail("{tolerance} must lie from 0.001 to 1e6");
}

}  // namespace

ray_3d trace_ray_3d(const launch_3d& launch, const volume_medium& medium, const options_3d& options,
                    const radioprop::interrupt_poll& poll) {
  tracer t{launch, options, {medium, options.wave, launch.frequency, launch.frequency * launch.frequency}, poll};
  return t.run();
}

std::vector<ray_3d> trace_fan_3d(double lat, double lon, double height, const std::vector<double>& elevations,
                                 const std::vector<double>& bearings, const std::vector<double>& frequencies,
                                 const volume_medium& medium, const options_3d& options,
                                 const radioprop::interrupt_poll& poll) {
  check_fan(lat, lon, height, elevations, bearings, frequencies, medium, options);
  const std::size_t n = std::max({elevations.size(), bearings.size(), frequencies.size()});
  const auto pick = [](const std::vector<double>& v, std::size_t i) { return v[v.size() == 1 ? 0 : i]; };
  std::vector<ray_3d> rays(n);
  const unsigned threads = options.threads > 0 ? options.threads : radioprop::work_pool::default_threads();
  radioprop::work_pool pool(n < threads ? static_cast<unsigned>(n) : threads);
  radioprop::run_tasks(pool, n, poll, [&](std::size_t i, const radioprop::interrupt_poll& mine) {
    const launch_3d l{lat, lon, height, pick(elevations, i), pick(bearings, i), pick(frequencies, i)};
    rays[i] = trace_ray_3d(l, medium, options, mine);
    if (options.spreading && !rays[i].hops.empty()) {
      options_3d quiet = options;
      quiet.points = false;
      launch_3d le = l, lb = l;
      // Upward neighbours stay below the zenith.
      le.elevation = l.elevation + (l.elevation + NEIGHBOUR_DEG > 90.0 ? -NEIGHBOUR_DEG : NEIGHBOUR_DEG);
      lb.bearing = l.bearing + NEIGHBOUR_DEG;
      const ray_3d de = trace_ray_3d(le, medium, quiet, mine);
      const ray_3d db = trace_ray_3d(lb, medium, quiet, mine);
      spreading(rays[i], de, db);
    }
  });
  return rays;
}

double dispersion_residual(const point_3d& p, double f, wave_mode wave, const volume_medium& medium) {
  const ray_medium m{medium, wave, f, f * f};
  const state s{EARTH_RADIUS_KM + p.height, (90.0 - p.lat) * RAD_PER_DEG, p.lon * RAD_PER_DEG, p.k[0], p.k[1], p.k[2],
                0.0, 0.0};
  evaluation e;
  return dot3(p.k, p.k) - index_squared(s, m, e);
}

}  // namespace pellac
