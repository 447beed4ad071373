// Volumes of the ionosphere built from formulas, for the tracer's physics
// checks: a Chapman layer, a centred dipole with any axis.
#pragma once

#include <cmath>
#include <functional>

#include "constants.h"
#include "volume.h"

namespace fixtures {

// Axes first, first + step, ... (count values).
inline plasma::volume_axis axis(double first, double step, int count) { return {first, step, count}; }

// fp(lat, lon, h) in MHz and the field (north, east, down, nT) at every point.
inline plasma::ionosphere_volume formula_volume(
    plasma::volume_axis lat, plasma::volume_axis lon, plasma::volume_axis h,
    const std::function<double(double, double, double)>& fp,
    const std::function<plasma::field_ned(double, double, double)>& field = {}) {
  plasma::ionosphere_volume v;
  v.grid = {lat, lon, h};
  const std::size_t n = v.grid.points();
  v.fp.resize(n);
  v.b_north.assign(n, 0.0);
  v.b_east.assign(n, 0.0);
  v.b_down.assign(n, 0.0);
  for (int k = 0; k < h.count; ++k)
    for (int j = 0; j < lon.count; ++j)
      for (int i = 0; i < lat.count; ++i) {
        const std::size_t at = v.grid.index(i, j, k);
        v.fp[at] = fp(lat.at(i), lon.at(j), h.at(k));
        if (field) {
          const plasma::field_ned b = field(lat.at(i), lon.at(j), h.at(k));
          v.b_north[at] = b.north;
          v.b_east[at] = b.east;
          v.b_down[at] = b.down;
        }
      }
  return v;
}

// Plasma frequency (MHz) of a Chapman layer: fp^2 = fo^2 exp(1 - z - e^-z), z = (h - hm) / scale.
inline double chapman_fp(double fo, double hm, double scale, double h) {
  const double z = (h - hm) / scale;
  return fo * std::sqrt(std::exp(1.0 - z - std::exp(-z)));
}

// The layer model at noon in June, sunspot number 100 (its dipole field),
// on whole degrees of latitude and longitude and 2 km rows up to 600 km.
inline plasma::ionosphere_volume june_noon(int lat0, int lat1, int lon0, int lon1) {
  plasma::volume_request q;
  for (int x = lat0; x <= lat1; ++x) q.lat.push_back(x);
  for (int x = lon0; x <= lon1; ++x) q.lon.push_back(x);
  for (int x = 0; x <= 600; x += 2) q.heights.push_back(x);
  q.month = 6;
  q.hour = 12;
  q.ssn = 100;
  return plasma::build_volume(q);
}

// A centred dipole whose field points down at the pole (axis_lat, axis_lon),
// b0 nT on its equator at the surface.
struct dipole {
  double axis_lat, axis_lon, b0;
  plasma::field_ned operator()(double lat, double lon, double h) const {
    const double d = 1.0 / pellac::DEG_PER_RAD;
    const double ph = lat * d, la = lon * d;
    const double up[3] = {std::cos(ph) * std::cos(la), std::cos(ph) * std::sin(la), std::sin(ph)};
    const double north[3] = {-std::sin(ph) * std::cos(la), -std::sin(ph) * std::sin(la), std::cos(ph)};
    const double east[3] = {-std::sin(la), std::cos(la), 0.0};
    const double m[3] = {-std::cos(axis_lat * d) * std::cos(axis_lon * d),
                         -std::cos(axis_lat * d) * std::sin(axis_lon * d), -std::sin(axis_lat * d)};
    const double r = pellac::EARTH_RADIUS_KM / (pellac::EARTH_RADIUS_KM + h);
    const double mu = m[0] * up[0] + m[1] * up[1] + m[2] * up[2];
    double b[3];
    for (int i = 0; i < 3; ++i) b[i] = b0 * (r * r * r) * (3.0 * mu * up[i] - m[i]);
    const auto dot = [&](const double* e) { return b[0] * e[0] + b[1] * e[1] + b[2] * e[2]; };
    return {dot(north), dot(east), -dot(up)};
  }
};

}  // namespace fixtures
