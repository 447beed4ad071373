#include "volume.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "column_profile.h"
#include "magnetic_field.h"
#include "out_of_memory.h"
#include "plasma_grid.h"

namespace plasma {

collision_sample collision_frequency(const collision_profile& p, double h_km) {
  const double e1 = p.nu1 * std::exp(-p.a1 * (h_km - p.h1));
  const double e2 = p.nu2 * std::exp(-p.a2 * (h_km - p.h2));
  return {e1 + e2, -p.a1 * e1 - p.a2 * e2};
}

bool volume_grid::lon_closed() const {
  const double span = static_cast<double>(lon.count) * lon.step;
  return std::fabs(span - 360.0) <= 1e-9 * 360.0;
}

axis_check equal_steps(const std::vector<double>& v, std::int32_t least) {
  axis_check c;
  if (v.size() < static_cast<std::size_t>(least)) {
    c.problem = "must hold at least 4 values";
    return c;
  }
  if (v.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    c.problem = "has more than 2^31 - 1 values";
    return c;
  }
  for (double x : v)
    if (!std::isfinite(x)) {
      c.problem = "must hold finite values";
      return c;
    }
  const std::int32_t n = static_cast<std::int32_t>(v.size());
  const double step = (v.back() - v.front()) / static_cast<double>(n - 1);
  if (!(step > 0.0)) {
    c.problem = "must increase";
    return c;
  }
  for (std::int32_t i = 0; i < n; ++i)
    if (std::fabs(v[static_cast<std::size_t>(i)] - (v.front() + static_cast<double>(i) * step)) > 1e-9 * step) {
      c.problem = "must increase in equal steps";
      return c;
    }
  c.axis = {v.front(), step, n};
  return c;
}

double volume_bytes(const volume_grid& g) {
  return 4.0 * sizeof(double) * static_cast<double>(g.lat.count) * static_cast<double>(g.lon.count) *
         static_cast<double>(g.height.count);
}

field_ned dipole_field(double lat_deg, double lon_deg, double h_km) {
  const double phi = lat_deg * DEG_TO_RAD_D, lam = lon_deg * DEG_TO_RAD_D;
  const double a = static_cast<double>(DIPOLE_A), b = static_cast<double>(DIPOLE_B);
  // Unit vectors of the point's local frame in Earth-centred coordinates.
  const double up[3] = {std::cos(phi) * std::cos(lam), std::cos(phi) * std::sin(lam), std::sin(phi)};
  const double north[3] = {-std::sin(phi) * std::cos(lam), -std::sin(phi) * std::sin(lam), std::cos(phi)};
  const double east[3] = {-std::sin(lam), std::cos(lam), 0.0};
  const double r = GRID_EARTH_RADIUS_KM + h_km;
  // The moment points to the southern axis pole: the field points down in the north.
  const double m[3] = {-std::cos(a) * std::cos(b), -std::cos(a) * std::sin(b), -std::sin(a)};
  const double rho[3] = {r * up[0] - static_cast<double>(DIPOLE_CENTRE_X),
                         r * up[1] - static_cast<double>(DIPOLE_CENTRE_Y),
                         r * up[2] - static_cast<double>(DIPOLE_CENTRE_Z)};
  const double d = std::sqrt(rho[0] * rho[0] + rho[1] * rho[1] + rho[2] * rho[2]);
  const double u[3] = {rho[0] / d, rho[1] / d, rho[2] / d};
  const double mu = m[0] * u[0] + m[1] * u[1] + m[2] * u[2];
  // B = B0 (R / d)^3 (3 (m.u) u - m), R the reference radius of the main field.
  const double s = IGRF_REFERENCE_RADIUS_KM / d;
  const double scale = DIPOLE_EQUATOR_NT * (s * s * s);
  double bv[3];
  for (int i = 0; i < 3; ++i) bv[i] = scale * (3.0 * mu * u[i] - m[i]);
  const auto dot = [&](const double* e) { return bv[0] * e[0] + bv[1] * e[1] + bv[2] * e[2]; };
  return {dot(north), dot(east), -dot(up)};
}

namespace {

[[noreturn]] void too_large(const volume_grid& g) {
  throw radioprop::out_of_memory("out of memory: the volume needs " + std::to_string(g.lat.count) + " x " +
                                 std::to_string(g.lon.count) + " x " + std::to_string(g.height.count) +
                                 " points" + radioprop::about_gigabytes(volume_bytes(g)));
}

// Vectors of the volume's size, or the named out-of-memory error.
std::vector<double> volume_array(const volume_grid& g) {
  try {
    return std::vector<double>(g.points());
  } catch (const std::bad_alloc&) {
    too_large(g);
  }
}

}  // namespace

ionosphere_volume build_volume(const volume_request& q, const radioprop::interrupt_poll& poll) {
  ionosphere_volume v;
  const axis_check lat = equal_steps(q.lat, MIN_VOLUME_AXIS_POINTS);
  const axis_check lon = equal_steps(q.lon, MIN_VOLUME_AXIS_POINTS);
  const axis_check h = equal_steps(q.heights, MIN_VOLUME_AXIS_POINTS);
  if (lat.problem || lon.problem || h.problem || h.axis.count > MAX_PROFILE_POINTS)
    throw std::invalid_argument("build_volume: unchecked axes");
  v.grid = {lat.axis, lon.axis, h.axis};
  v.collisions = q.collisions;
  // The size is refused before any storage is taken: four arrays of doubles.
  const double bytes = volume_bytes(v.grid);
  if (bytes > static_cast<double>(std::numeric_limits<std::ptrdiff_t>::max()) || bytes > radioprop::physical_memory())
    too_large(v.grid);
  v.fp = volume_array(v.grid);
  v.b_north = volume_array(v.grid);
  v.b_east = volume_array(v.grid);
  v.b_down = volume_array(v.grid);

  const date d{q.month, FIXED_DAY_OF_MONTH, q.hour, q.minute};
  const activity act{static_cast<float>(q.ssn), static_cast<float>(ACTIVITY_INDEX)};
  auto ws = std::make_unique<profile_workspace>();
  std::vector<float> column(static_cast<std::size_t>(v.grid.height.count));
  field_coefficients igrf;
  if (q.options.field == field_model::igrf) igrf = igrf_coefficients_at(q.options.year);
  const volume_grid& g = v.grid;
  for (std::int32_t i = 0; i < g.lat.count; ++i) {
    poll.check();
    // Each row starts the consistent profile's search afresh.
    ws->consistent = {};
    const double phi = g.lat.at(i);
    for (std::int32_t j = 0; j < g.lon.count; ++j) {
      double lam = std::fmod(g.lon.at(j), 360.0);
      if (lam < 0.0) lam += 360.0;
      column_profile(static_cast<float>(phi), static_cast<float>(lam), d, act, static_cast<float>(g.height.first),
                     static_cast<float>(g.height.step), g.height.count, column.data(), *ws, q.options);
      for (std::int32_t k = 0; k < g.height.count; ++k) {
        const std::size_t at = g.index(i, j, k);
        v.fp[at] = static_cast<double>(column[static_cast<std::size_t>(k)]);
        const double hk = g.height.at(k);
        if (q.options.field == field_model::igrf) {
          const field_vector b = main_field(igrf, GRID_EARTH_RADIUS_KM + hk, (90.0 - phi) * DEG_TO_RAD_D,
                                            lam * DEG_TO_RAD_D);
          v.b_north[at] = b.x;
          v.b_east[at] = b.y;
          v.b_down[at] = b.z;
        } else {
          const field_ned b = dipole_field(phi, lam, hk);
          v.b_north[at] = b.north;
          v.b_east[at] = b.east;
          v.b_down[at] = b.down;
        }
      }
    }
  }
  return v;
}

}  // namespace plasma
