// Rays in three dimensions: against the plane tracer where the medium allows
// it, the dispersion relation along the rays, and exact results of the
// magnetoionic theory at vertical incidence.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <limits>
#include <algorithm>
#include <vector>

#include "fan.h"
#include "option_error.h"
#include "trace_3d.h"
#include "volume.h"
#include "volume_fixtures.h"

namespace {

using fixtures::axis;

// One F layer: 10 MHz at 300 km, scale 50 km.
double layer(double, double, double h) { return fixtures::chapman_fp(10.0, 300.0, 50.0, h); }

TEST(Rays3d, StratifiedWithoutFieldLandsWherePlaneRaysLand) {
  // Columns all alike along the meridian of the launch: every ray stays on
  // its great circle and lands where the plane tracer's precise ray lands.
  // The plane tracer's height derivative is the kernel applied to central
  // differences: its rays differ from those through the interpolated layer
  // itself by about 5e-5 of the range at 1 km rows, falling as dh^2.
  const double dh = 0.25;
  const int nh = static_cast<int>(500 / dh) + 1, nr = 40;
  const plasma::ionosphere_volume v = fixtures::formula_volume(axis(10, 1, 61), axis(-4, 1, 9), axis(0, dh, nh), layer);
  const pellac::volume_medium medium(v);
  std::vector<double> grid(static_cast<std::size_t>(nh * nr));
  for (int j = 0; j < nr; ++j)
    for (int i = 0; i < nh; ++i) grid[static_cast<std::size_t>(i + j * nh)] = layer(0, 0, i * dh);
  const pellac::density_grid plane(grid, {0.0, dh, 100.0, nr, nh});
  pellac::fan_options fo;
  fo.max_hops = 1;
  fo.threads = 1;
  pellac::options_3d o;
  o.wave = pellac::wave_mode::none;
  o.max_hops = 1;
  o.threads = 1;
  const std::vector<double> elevations = {8.0, 20.0, 35.0, 50.0};
  const auto flat = pellac::trace_fan(0.0, elevations, {9.0}, plane, fo);
  const auto rays = pellac::trace_fan_3d(15.0, 0.0, 0.0, elevations, {0.0}, {9.0}, medium, o);
  for (std::size_t i = 0; i < rays.size(); ++i) {
    ASSERT_EQ(rays[i].hops.size(), 1u) << elevations[i];
    const pellac::hop_3d& h = rays[i].hops[0];
    const pellac::hop_record& p = flat[i].hops.at(0);
    std::printf("e %g: range %.9g vs %.9g, group %.9g vs %.9g, deviation %.3g rad, loss %.4f vs %.4f dB\n",
                elevations[i], h.ground_range, p.ground_range, h.group, p.group_path,
                h.deviation / pellac::EARTH_RADIUS_KM, h.loss, p.loss);
    EXPECT_LT(std::fabs(h.deviation) / pellac::EARTH_RADIUS_KM, 1e-9);
    EXPECT_NEAR(h.ground_range, p.ground_range, 1e-5 * p.ground_range);
    EXPECT_NEAR(h.group, p.group_path, 1e-5 * p.group_path);
    // A stratified hop is symmetric: it lands at its launch elevation, still heading north.
    EXPECT_NEAR(h.elevation, elevations[i], 1e-6);
    EXPECT_NEAR(std::remainder(h.bearing, 360.0), 0.0, 1e-9);
    EXPECT_NEAR(h.apex_lat - 15.0, 0.5 * (h.lat - 15.0), 1e-6);
    // The neighbouring rays' footprint against the plane tracer's ray tube.
    EXPECT_NEAR(h.loss, p.loss, 0.01);  // 0.0013 dB measured
  }
  // The same rays on three threads, bit for bit.
  o.threads = 3;
  const auto again = pellac::trace_fan_3d(15.0, 0.0, 0.0, elevations, {0.0}, {9.0}, medium, o);
  for (std::size_t i = 0; i < rays.size(); ++i) {
    EXPECT_EQ(again[i].hops.at(0).ground_range, rays[i].hops[0].ground_range);
    EXPECT_EQ(again[i].hops.at(0).loss, rays[i].hops[0].loss);
    EXPECT_EQ(again[i].points.size(), rays[i].points.size());
  }
}

TEST(Rays3d, DispersionRelationHoldsAlongEveryRay) {
  // The June-noon model over Europe with the layer model's dipole field.
  const pellac::volume_medium medium(fixtures::june_noon(30, 62, -10, 30));
  for (pellac::wave_mode w : {pellac::wave_mode::none, pellac::wave_mode::ordinary, pellac::wave_mode::extraordinary}) {
    pellac::options_3d o;
    o.wave = w;
    o.point_spacing = 0.0;
    o.spreading = false;
    o.max_hops = 2;
      const auto rays = pellac::trace_fan_3d(45.0, 10.0, 0.0, {10.0, 30.0, 60.0, 85.0}, {0.0, 70.0, 200.0, 315.0},
                                           {7.0}, medium, o);
    double worst = 0.0;
    for (const auto& r : rays) {
      EXPECT_FALSE(r.hops.empty());
      for (const auto& p : r.points)
        worst = std::max(worst, std::fabs(pellac::dispersion_residual(p, 7.0, w, medium)));
    }
    std::printf("wave %d: largest |k.k - n^2| %.3g\n", static_cast<int>(w), worst);
    EXPECT_LT(worst, 1e-8);
  }
}

// Vertical incidence near the pole of a dipole (axis through 60 N 0 E, the
// station 10 degrees from it, dip 85 degrees) through a Chapman layer.
struct polar_station {
  static constexpr double LAT = 50.0, LON = 0.0;
  static constexpr double FO = 8.0, HM = 250.0, SCALE = 40.0;
  fixtures::dipole field{60.0, 0.0, 31000.0};
  static double fp(double, double, double h) { return fixtures::chapman_fp(FO, HM, SCALE, h); }
};

// The magnetoionic index in its usual textbook form (X < 1), upper sign the
// ordinary wave: n^2 = 1 - X / (1 - Y_T^2 / (2 (1 - X)) +- sqrt(Y_T^4 / (4 (1 - X)^2) + Y_L^2)).
// Near X = 1 the ordinary wave's -a + sqrt(a^2 + Y_L^2) is taken as
// Y_L^2 / (a + sqrt(a^2 + Y_L^2)), free of cancellation.
double textbook_n2(double x, double yl, double yt, double sign) {
  const double a = yt * yt / (2.0 * (1.0 - x));
  const double root = std::sqrt(a * a + yl * yl);
  return 1.0 - x / (sign > 0.0 ? 1.0 + yl * yl / (a + root) : 1.0 - a - root);
}

// n^2 of a vertical wave normal at height h of the station, frequency f.
double vertical_n2(const polar_station& s, double f, double h, double sign) {
  const plasma::field_ned b = s.field(s.LAT, s.LON, h);
  const double bt = std::sqrt(b.north * b.north + b.east * b.east + b.down * b.down);
  const double y = pellac::GYRO_MHZ_PER_NT * bt / f;
  const double cos_psi = std::fabs(b.down) / bt;
  const double x = s.fp(0, 0, h) * s.fp(0, 0, h) / (f * f);
  return textbook_n2(x, y * cos_psi, y * std::sqrt(1.0 - cos_psi * cos_psi), sign);
}

// Height (km) below the peak where g(h) changes sign, by bisection.
template <class G>
double bisect(G g, double lo, double hi) {
  for (int i = 0; i < 200 && hi - lo > 1e-12; ++i) {
    const double mid = 0.5 * (lo + hi);
    ((g(mid) > 0.0) == (g(lo) > 0.0) ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// Integral of w(s) over [0, top] by Gauss-Legendre, five points a panel.
template <class W>
double gauss(W w, double top, int panels) {
  static const double x[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640, 0.9061798459386640};
  static const double c[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891,
                              0.2369268850561891};
  double sum = 0.0;
  const double width = top / panels;
  for (int p = 0; p < panels; ++p)
    for (int i = 0; i < 5; ++i) sum += 0.5 * width * c[i] * w(width * (p + 0.5 + 0.5 * x[i]));
  return sum;
}

// h' = integral of the group index mu' = d(f mu)/df = mu + f (dn^2/df) / (2 mu)
// from the ground to the reflection height zr, with z = zr - s^2 to take
// the 1 / mu of the reflection out of the integrand; dn^2/df by central
// differences of n^2, which is smooth there.
// (The weight 2s makes the points nearest the reflection count least.)
double virtual_height(const polar_station& st, double f, double sign, double zr) {
  const auto integrand = [&](double s) {
    const double z = zr - s * s;
    const double n2 = vertical_n2(st, f, z, sign);
    // The step keeps f +- df on the same side of X = 1.
    const double x = st.fp(0, 0, z) * st.fp(0, 0, z) / (f * f);
    const double df = f * std::min(1e-5, 0.05 * std::fabs(1.0 - x));
    const double dn2 = (vertical_n2(st, f + df, z, sign) - vertical_n2(st, f - df, z, sign)) / (2.0 * df);
    const double mu = std::sqrt(std::max(n2, 0.0));
    return (mu * mu * 2.0 * s + f * dn2 * s) / mu;
  };
  return gauss(integrand, std::sqrt(zr), 4000);
}

TEST(Rays3d, VerticalIncidenceNearTheMagneticPole) {
  const polar_station st;
  const plasma::ionosphere_volume v = fixtures::formula_volume(axis(st.LAT - 3, 0.25, 25), axis(-3, 0.25, 25),
                                                               axis(0, 0.5, 801), polar_station::fp, st.field);
  const pellac::volume_medium medium(v);
  const plasma::field_ned bp = st.field(st.LAT, st.LON, st.HM);
  const double fh_peak = pellac::GYRO_MHZ_PER_NT * std::sqrt(bp.north * bp.north + bp.east * bp.east + bp.down * bp.down);
  struct wave {
    pellac::wave_mode mode;
    double sign, penetration;
  };
  // The extraordinary wave penetrates where fp^2 / f^2 = 1 - fH / f at the peak.
  const wave waves[] = {{pellac::wave_mode::ordinary, 1.0, st.FO},
                        {pellac::wave_mode::extraordinary, -1.0,
                         0.5 * (fh_peak + std::sqrt(fh_peak * fh_peak + 4.0 * st.FO * st.FO))}};
  for (const wave& w : waves)
    for (double share : {0.5, 0.8, 0.95}) {
      const double f = share * w.penetration;
      // O: X = 1; X: X = 1 - Y.
      const auto edge = [&](double h) {
        const double x = st.fp(0, 0, h) * st.fp(0, 0, h) / (f * f);
        if (w.sign > 0) return x - 1.0;
        const plasma::field_ned b = st.field(st.LAT, st.LON, h);
        return x - 1.0 + pellac::GYRO_MHZ_PER_NT * std::sqrt(b.north * b.north + b.east * b.east + b.down * b.down) / f;
      };
      const double zr = bisect(edge, 50.0, st.HM);
      const double expected = virtual_height(st, f, w.sign, zr);
      pellac::options_3d o;
      o.wave = w.mode;
      o.max_hops = 1;
      o.spreading = false;
      const pellac::ray_3d r = pellac::trace_ray_3d({st.LAT, st.LON, 0.0, 90.0, 0.0, f}, medium, o);
      ASSERT_EQ(r.hops.size(), 1u);
      const pellac::hop_3d& hop = r.hops[0];
      std::printf("wave %d f %.4f: h' %.5f vs %.5f, apex %.4f vs %.4f, drift %.3f km, steps %lld\n",
                  static_cast<int>(w.mode), f, hop.group / 2, expected, hop.apex_height, zr, hop.ground_range,
                  static_cast<long long>(r.steps));
      EXPECT_NEAR(hop.group / 2.0, expected, 0.05);
      EXPECT_NEAR(hop.apex_height, zr, 0.05);
      // Along a field 5 degrees from the ray both waves are nearly circular,
      // and turn opposite ways: the extraordinary with the electrons.
      EXPECT_GT(std::fabs(hop.axial_ratio), 0.99);
      // Right-handed about the arriving ray (positive) where it runs along the
      // field, as here: down, and the field points down.
      ASSERT_GT(bp.down, 0.0);
      EXPECT_EQ(hop.axial_ratio > 0, w.mode == pellac::wave_mode::extraordinary);
    }
}

TEST(Rays3d, AbsorptionOfAVerticalRayIsTheIntegralOfChi) {
  // An E-like Chapman layer (3 MHz at 110 km, scale 10 km) and collisions
  // falling exponentially, 3.65e4 s^-1 at 100 km with a scale of 6.8 km;
  // no field. The weak-absorption integral along the real vertical ray, up
  // to X = 1 and down again: 2 (omega / c) int chi dz, chi = -Im n,
  // n^2 = 1 - X / (1 - i nu / omega).
  const auto fp = [](double, double, double h) { return fixtures::chapman_fp(3.0, 110.0, 10.0, h); };
  plasma::ionosphere_volume v = fixtures::formula_volume(axis(47, 0.25, 25), axis(-3, 0.25, 25), axis(0, 0.25, 801), fp);
  v.collisions = {3.65e4, 100.0, 0.148, 0.0, 140.0, 0.0};
  const pellac::volume_medium medium(v);
  pellac::options_3d o;
  o.wave = pellac::wave_mode::none;
  o.max_hops = 1;
  for (double f : {1.5, 2.5, 2.9}) {
    const double zr = bisect([&](double h) { return fp(0, 0, h) - f; }, 50.0, 110.0);
    const double k0 = 2.0 * 3.141592653589793 * 1e6 * f / pellac::LIGHT_KM_S;
    const auto chi = [&](double s) {
      const double z = zr - s * s;
      const double x = fp(0, 0, z) * fp(0, 0, z) / (f * f);
      const double nu = 3.65e4 * std::exp(-0.148 * (z - 100.0));
      const std::complex<double> n = std::sqrt(1.0 - x / std::complex<double>(1.0, -nu / (2e6 * 3.141592653589793 * f)));
      return -n.imag() * 2.0 * s;
    };
    const double expected = 2.0 * pellac::DB_PER_NEPER * k0 * gauss(chi, std::sqrt(zr), 4000);
    const pellac::ray_3d r = pellac::trace_ray_3d({50.0, 0.0, 0.0, 90.0, 0.0, f}, medium, o);
    ASSERT_EQ(r.hops.size(), 1u);
    std::printf("f %.1f: absorption %.5f dB vs %.5f dB\n", f, r.hops[0].absorption, expected);
    EXPECT_NEAR(r.hops[0].absorption, expected, 0.01);
    EXPECT_GT(expected, 0.5);
  }
}

TEST(Rays3d, LateralDeviationAcrossAHorizontalGradient) {
  // The F layer with its density growing eastward by 1e-4 per km across the
  // meridian of a northward ray: X = X0(r) (1 + gamma y), y the eastward
  // distance, R / r times the distance z from the launch great circle's plane.
  // In Cartesian coordinates a ray without field obeys z'' = -(grad X . n) / 2
  // per group path, here -(gamma X0 R / r + X0'(r) z / r) / 2 to first order
  // in gamma: integrated along the ray through the untilted layer, it gives
  // the deviation; the ray bends west, to the lower density.
  const double gamma = 1e-4;
  const double d = 1.0 / pellac::DEG_PER_RAD;
  const auto tilted = [&](double lat, double lon, double h) {
    const double y = pellac::EARTH_RADIUS_KM * std::cos(lat * d) * (lon * d);
    return layer(lat, lon, h) * std::sqrt(1.0 + gamma * y);
  };
  const auto volume = [&](const std::function<double(double, double, double)>& fp) {
    return pellac::volume_medium(fixtures::formula_volume(axis(10, 0.5, 81), axis(-3, 0.25, 25), axis(0, 1, 501), fp));
  };
  pellac::options_3d o;
  o.wave = pellac::wave_mode::none;
  o.max_hops = 1;
  o.point_spacing = 0.0;
  for (double e : {15.0, 30.0}) {
    const pellac::ray_3d ray = pellac::trace_ray_3d({15.0, 0.0, 0.0, e, 0.0, 9.0}, volume(tilted), o);
    // The reference's quadrature runs on the flat ray's steps: short ones.
    pellac::options_3d fine = o;
    fine.tolerance = 1e-3;
    const pellac::ray_3d flat = pellac::trace_ray_3d({15.0, 0.0, 0.0, e, 0.0, 9.0}, volume(layer), fine);
    ASSERT_EQ(flat.hops.size(), 1u);
    ASSERT_EQ(ray.hops.size(), 1u);
    // z and z' along the flat ray's points, by the trapezoidal rule on its
    // steps (about 1 km), the z term taken from the last step's z.
    double z = 0.0, dz = 0.0, s_prev = 0.0, acc_prev = 0.0;
    const auto x0 = [&](double h) { return layer(0, 0, h) * layer(0, 0, h) / 81.0; };
    for (const pellac::point_3d& p : flat.points) {
      const double r = pellac::EARTH_RADIUS_KM + p.height;
      const double slope = (x0(p.height + 1e-3) - x0(p.height - 1e-3)) / 2e-3;
      const double acc = -0.5 * (gamma * x0(p.height) * pellac::EARTH_RADIUS_KM / r + slope * z / r);
      const double ds = p.group - s_prev;
      z += ds * dz + ds * ds * (acc_prev / 3.0 + acc / 6.0);
      dz += 0.5 * ds * (acc_prev + acc);
      s_prev = p.group;
      acc_prev = acc;
    }
    std::printf("e %g: deviation %.5f km, first order %.5f km\n", e, ray.hops[0].deviation, z);
    EXPECT_LT(ray.hops[0].deviation, 0.0);
    EXPECT_NEAR(ray.hops[0].deviation, z, 5e-4 * std::fabs(z));  // 1.2e-4 measured
    EXPECT_LT(std::fabs(flat.hops[0].deviation), 1e-6);
  }
}

TEST(Rays3d, FanInputsAreChecked) {
  const pellac::volume_medium medium(
      fixtures::formula_volume(axis(40, 1, 5), axis(0, 1, 5), axis(0, 10, 41), layer));
  pellac::options_3d o;
  struct bad {
    double lat, lon, height;
    std::vector<double> e, b, f;
    const char* message;
  };
  const bad cases[] = {
      {95, 2, 0, {10}, {0}, {9}, "origin must be [latitude longitude height] with a latitude from -90 to 90 degrees"},
      {42, 2, 400, {10}, {0}, {9}, "origin height must lie from 0 up to below the volume's top, 400.000000 km"},
      {30, 2, 0, {10}, {0}, {9}, "origin must lie within the volume's latitudes and longitudes"},
      {42, 2, 0, {-5}, {0}, {9}, "elevation holds a launch into the ground: from the ground, elevations must be at least 0"},
      {42, 2, 0, {10, 20}, {0, 1, 2}, {9}, "elevation, bearing and f must have equal lengths or length 1"},
      {42, 2, 0, {10}, {0}, {0.5}, "f must hold finite frequencies from 1 to 1000000 MHz"},
      {42, 2, 0, {10}, {NAN}, {9}, "bearing must hold finite bearings in degrees"},
      {89.95, 2, 0, {10}, {0}, {9},
       "origin must have a latitude from -89.9 to 89.9 degrees: rays end within 0.1 degrees of a pole"},
      {-90, 2, 0, {10}, {0}, {9},
       "origin must have a latitude from -89.9 to 89.9 degrees: rays end within 0.1 degrees of a pole"},
  };
  for (const bad& c : cases) {
    try {
      pellac::trace_fan_3d(c.lat, c.lon, c.height, c.e, c.b, c.f, medium, o);
      ADD_FAILURE() << c.message;
    } catch (const radioprop::option_error& e) {
      EXPECT_EQ(e.text(), c.message);
    }
  }
  // Rays leaving the volume's side and its top say so.
  o.spreading = false;
  const auto rays = pellac::trace_fan_3d(42, 2, 0, {5.0, 89.0}, {0.0}, {30.0}, medium, o);
  EXPECT_STREQ(pellac::ending_name(rays[0].ending), "volume");
  EXPECT_STREQ(pellac::ending_name(rays[1].ending), "top");
}

TEST(Rays3d, VolumeIsCheckedWhereTheMediumIsBuilt) {
  const auto good = [] { return fixtures::formula_volume(axis(40, 1, 5), axis(0, 1, 5), axis(0, 10, 41), layer); };
  struct spoil {
    std::function<void(plasma::ionosphere_volume&)> change;
    const char* message;
  };
  const char* few = "v.lat must hold at least 4 finite values increasing in equal steps";
  const spoil cases[] = {
      {[](plasma::ionosphere_volume& v) { v.grid.lat.count = 3; }, few},
      {[](plasma::ionosphere_volume& v) { v.grid.lat.count = -7; }, few},
      {[](plasma::ionosphere_volume& v) { v.grid.height.step = 0.0; },
       "v.height must hold at least 4 finite values increasing in equal steps"},
      {[](plasma::ionosphere_volume& v) { v.grid.lon.first = NAN; },
       "v.lon must hold at least 4 finite values increasing in equal steps"},
      {[](plasma::ionosphere_volume& v) { v.grid.height.count = 42; }, "the volume's arrays must hold lat x lon x height values"},
      {[](plasma::ionosphere_volume& v) { v.b_east.pop_back(); }, "the volume's arrays must hold lat x lon x height values"},
      {[](plasma::ionosphere_volume& v) { v.fp[7] = NAN; }, "v.fp must hold finite plasma frequencies of at least 0 MHz"},
  };
  for (const spoil& c : cases) {
    plasma::ionosphere_volume v = good();
    c.change(v);
    try {
      const pellac::volume_medium medium(v);
      ADD_FAILURE() << c.message;
    } catch (const radioprop::option_error& e) {
      EXPECT_EQ(e.text(), c.message);
    }
  }
}

TEST(Rays3d, MediumFarOutsideIsBoundedAndNaNStaysNaN) {
  const pellac::volume_medium medium(
      fixtures::formula_volume(axis(40, 1, 5), axis(0, 1, 5), axis(0, 10, 41), layer));
  pellac::medium_sample ms;
  // Positions whose grid index overflows an int: the extrapolation is held.
  medium.sample(1e15, 0.8, 0.02, true, ms);
  EXPECT_TRUE(std::isfinite(ms.fp2));
  medium.sample(pellac::EARTH_RADIUS_KM + 100.0, -1e12, 0.02, true, ms);
  EXPECT_FALSE(ms.inside);
  EXPECT_TRUE(std::isfinite(ms.fp2));
  medium.sample(NAN, 0.8, 0.02, true, ms);
  EXPECT_TRUE(std::isnan(ms.fp2));
  medium.sample(pellac::EARTH_RADIUS_KM + 300.0, NAN, 0.02, true, ms);
  EXPECT_TRUE(std::isnan(ms.fp2));
}

// Samples of the medium at (lat, lon, h), degrees and km.
pellac::medium_sample sample_at(const pellac::volume_medium& m, double lat, double lon, double h) {
  pellac::medium_sample ms;
  m.sample(pellac::EARTH_RADIUS_KM + h, (90.0 - lat) / pellac::DEG_PER_RAD, lon / pellac::DEG_PER_RAD, true, ms);
  return ms;
}

TEST(Rays3d, MediumSplinesReproduceCubicsUpToTheEnds) {
  // fp^2 and the field's components products of cubics in latitude,
  // longitude and height: the splines (cubic with not-a-knot ends across,
  // quintic continued by them in height) give them and their gradients
  // back to rounding, in the end cells as well as inside.
  const auto p = [](double x) { return 2.0 + x * (0.3 + x * (-0.05 + x * 0.004)); };  // x in grid steps
  const auto dp = [](double x) { return 0.3 + x * (-0.1 + x * 0.012); };
  const double lat0 = 40.0, lon0 = 0.0, dlat = 0.5, dlon = 0.5, dh = 10.0;
  const auto cubic = [&](double lat, double lon, double h) {
    return p((lat - lat0) / dlat) * p((lon - lon0) / dlon) * p(h / dh);
  };
  plasma::ionosphere_volume v = fixtures::formula_volume(
      axis(lat0, dlat, 6), axis(lon0, dlon, 5), axis(0, dh, 7),
      [&](double lat, double lon, double h) { return std::sqrt(cubic(lat, lon, h)); });
  for (int k = 0; k < v.grid.height.count; ++k)
    for (int j = 0; j < v.grid.lon.count; ++j)
      for (int i = 0; i < v.grid.lat.count; ++i)
        v.b_east[v.grid.index(i, j, k)] = 1e4 * cubic(v.grid.lat.at(i), v.grid.lon.at(j), v.grid.height.at(k));
  const pellac::volume_medium medium(v);
  const double per_rad = pellac::DEG_PER_RAD;
  for (double lat : {40.0, 40.1, 40.77, 42.3, 42.5})
    for (double lon : {0.0, 0.05, 1.3, 2.0})
      for (double h : {0.0, 3.0, 31.0, 57.5, 60.0}) {
        const pellac::medium_sample ms = sample_at(medium, lat, lon, h);
        const double a = (lat - lat0) / dlat, b = (lon - lon0) / dlon, c = h / dh;
        const double f = p(a) * p(b) * p(c);
        const double grad[3] = {p(a) * p(b) * dp(c) / dh, -dp(a) * p(b) * p(c) / dlat * per_rad,
                                p(a) * dp(b) * p(c) / dlon * per_rad};
        EXPECT_NEAR(ms.fp2, f, 1e-12 * f) << lat << " " << lon << " " << h;
        EXPECT_NEAR(ms.fh[2], 1e4 * pellac::GYRO_MHZ_PER_NT * f, 1e-12 * 1e4 * pellac::GYRO_MHZ_PER_NT * f);
        for (std::size_t q = 0; q < 3; ++q) {
          EXPECT_NEAR(ms.dfp2[q], grad[q], 1e-10 * std::fabs(grad[q]) + 1e-12) << q;
          EXPECT_NEAR(ms.dfh[2][q], 1e4 * pellac::GYRO_MHZ_PER_NT * grad[q],
                      1e4 * pellac::GYRO_MHZ_PER_NT * (1e-10 * std::fabs(grad[q]) + 1e-12));
        }
      }
}

TEST(Rays3d, MediumPassesThroughTheGridWithSmoothGradients) {
  // Irregular values on a grid whose longitudes close around the globe:
  // the medium takes the grid's values at its points, and the slope of its
  // gradient is the same on either side of a row, in each axis and across
  // the longitudes' seam (a spline's second derivative is continuous; a
  // convolution kernel's jumps there, which the step control sees as kinks).
  const auto rough = [](double lat, double lon, double h) {
    const double u = std::sin(12.9898 * lat + 78.233 * lon + 37.719 * h) * 43758.5453;
    return 3.0 + (u - std::floor(u));
  };
  const plasma::volume_axis lat = axis(30, 1, 8), lon = axis(-10, 10, 36), height = axis(100, 5, 9);
  const plasma::ionosphere_volume v = fixtures::formula_volume(lat, lon, height, rough, [&](double a, double b, double h) {
    return plasma::field_ned{1e4 * rough(a, b, h + 1), 1e4 * rough(a, b, h + 2), 1e4 * rough(a, b, h + 3)};
  });
  ASSERT_TRUE(v.grid.lon_closed());
  const pellac::volume_medium medium(v);
  for (int i : {0, 3, 7})
    for (int j : {0, 17, 35})
      for (int k : {0, 4, 8}) {
        const double fp = rough(lat.at(i), lon.at(j), height.at(k));
        EXPECT_NEAR(sample_at(medium, lat.at(i), lon.at(j), height.at(k)).fp2, fp * fp, 1e-12 * fp * fp);
      }
  struct row {
    const char* what;
    double lat, lon, h;  // a point on the row
    int axis;            // 0 height, 1 latitude, 2 longitude
  };
  const row rows[] = {{"height row", 32.3, 3.7, 120.0, 0},
                      {"latitude row", 33.0, 3.7, 117.0, 1},
                      {"longitude row", 32.3, 40.0, 117.0, 2},
                      {"longitude seam", 32.3, -10.0, 117.0, 2}};
  const double eps = 1e-4;  // in grid steps
  const double steps[3] = {height.step, lat.step, lon.step};
  for (const row& r : rows) {
    const auto at = [&](double t) {
      const double x = t * eps * steps[r.axis];
      return sample_at(medium, r.lat + (r.axis == 1 ? x : 0.0), r.lon + (r.axis == 2 ? x : 0.0),
                       r.h + (r.axis == 0 ? x : 0.0));
    };
    const pellac::medium_sample below = at(-1), on = at(0), above = at(1);
    const auto check = [&](double g_below, double g_on, double g_above, const char* what) {
      const double left = g_on - g_below, right = g_above - g_on;
      // The slopes of the gradient on the two sides agree to O(eps).
      EXPECT_NEAR(left, right, 1e-2 * (std::fabs(left) + std::fabs(right))) << r.what << ", " << what;
    };
    const std::size_t a = static_cast<std::size_t>(r.axis);
    check(below.dfp2[a], on.dfp2[a], above.dfp2[a], "fp2");
    for (std::size_t q = 0; q < 3; ++q) check(below.dfh[q][a], on.dfh[q][a], above.dfh[q][a], "field");
  }
  // In height, where rays cross rows most often, the gradient's curvature
  // is continuous too: its second differences agree on the two sides.
  const auto up = [&](double t) { return sample_at(medium, 32.3, 3.7, 120.0 + t * 1e-4 * height.step); };
  pellac::medium_sample s[5];
  for (int t = -2; t <= 2; ++t) s[t + 2] = up(t);
  const auto curved = [&](auto g, const char* what) {
    const double left = g(s[2]) - 2.0 * g(s[1]) + g(s[0]), right = g(s[4]) - 2.0 * g(s[3]) + g(s[2]);
    EXPECT_NEAR(left, right, 1e-2 * (std::fabs(left) + std::fabs(right))) << what;
  };
  curved([](const pellac::medium_sample& m) { return m.dfp2[0]; }, "fp2");
  curved([](const pellac::medium_sample& m) { return m.dfh[1][0]; }, "field");
}

// The skip distance (km) at frequency f: the shortest one-hop ground range,
// over a fan of elevations refined by golden sections around its least.
double skip_distance(const pellac::volume_medium& medium, pellac::wave_mode w, double f, double bearing) {
  pellac::options_3d o;
  o.wave = w;
  o.max_hops = 1;
  o.points = false;
  o.spreading = false;
  std::vector<double> e;
  for (double x = 3.0; x <= 70.0; x += 4.0) e.push_back(x);
  const auto range = [&](const pellac::ray_3d& r) {
    return r.hops.empty() ? std::numeric_limits<double>::infinity() : r.hops[0].ground_range;
  };
  const auto rays = pellac::trace_fan_3d(45.0, 0.0, 0.0, e, {bearing}, {f}, medium, o);
  std::size_t best = 0;
  for (std::size_t i = 1; i < rays.size(); ++i)
    if (range(rays[i]) < range(rays[best])) best = i;
  const auto at = [&](double el) {
    return range(pellac::trace_ray_3d({45.0, 0.0, 0.0, el, bearing, f}, medium, o));
  };
  double a = e[best > 0 ? best - 1 : 0], b = e[std::min(best + 1, e.size() - 1)];
  const double g = 0.6180339887498949;
  double c = b - g * (b - a), d = a + g * (b - a), fc = at(c), fd = at(d);
  for (int i = 0; i < 8; ++i) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - g * (b - a);
      fc = at(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + g * (b - a);
      fd = at(d);
    }
  }
  return std::min({fc, fd, range(rays[best])});
}

TEST(Rays3d, ExtraordinaryMufExceedsTheOrdinaryByAboutHalfTheGyrofrequency) {
  // One-hop MUFs eastward from 45 N through the F layer in a centred dipole:
  // the frequency whose skip distance is the path, by bisection. The X wave
  // reflects where X = 1 - Y, as if its frequency were about fH / 2 lower;
  // obliquely, across the field, the difference is smaller: 0.38 MHz at
  // 600 km and 0.27 MHz at 1000 km were measured against fH / 2 = 0.59 MHz,
  // 0.32 MHz at the 800 km here (to 0.01 MHz).
  const fixtures::dipole field{80.0, -70.0, 30000.0};
  const pellac::volume_medium medium(
      fixtures::formula_volume(axis(40, 1, 11), axis(-5, 1, 26), axis(0, 2, 251), layer, field));
  for (double distance : {800.0}) {
    double muf[2];
    const pellac::wave_mode waves[2] = {pellac::wave_mode::ordinary, pellac::wave_mode::extraordinary};
    for (int w = 0; w < 2; ++w) {
      double lo = 10.0, hi = 40.0;
      while (hi - lo > 1e-2) {
        const double mid = 0.5 * (lo + hi);
        (skip_distance(medium, waves[w], mid, 90.0) < distance ? lo : hi) = mid;
      }
      muf[w] = 0.5 * (lo + hi);
    }
    // fH at the reflection point: midway, at the layer's peak.
    const double mid_lon = distance / 2.0 / (pellac::EARTH_RADIUS_KM * std::cos(45.0 / pellac::DEG_PER_RAD)) *
                           pellac::DEG_PER_RAD;
    const plasma::field_ned b = field(45.0, mid_lon, 300.0);
    const double fh = pellac::GYRO_MHZ_PER_NT * std::sqrt(b.north * b.north + b.east * b.east + b.down * b.down);
    std::printf("%g km: O MUF %.3f MHz, X MUF %.3f MHz, difference %.3f MHz, fH / 2 %.3f MHz\n", distance, muf[0],
                muf[1], muf[1] - muf[0], fh / 2);
    EXPECT_GT(muf[1] - muf[0], 0.4 * fh / 2);
    EXPECT_LT(muf[1] - muf[0], 0.75 * fh / 2);
  }
}

}  // namespace

TEST(Rays3d, OrdinaryRayAlongTheFieldStalls) {
  // Vertical incidence on the dipole's pole: k along the field, where the
  // two waves meet at X = 1 and the ray equations are singular.
  const fixtures::dipole along{50.0, 0.0, 31000.0};
  const plasma::ionosphere_volume v = fixtures::formula_volume(axis(47, 0.25, 25), axis(-3, 0.25, 25),
                                                               axis(0, 0.5, 801), polar_station::fp, along);
  const pellac::volume_medium medium(v);
  pellac::options_3d o;
  o.spreading = false;
  o.max_hops = 1;
  for (double f : {4.0, 6.0}) {
    const pellac::ray_3d r = pellac::trace_ray_3d({50.0, 0.0, 0.0, 90.0, 0.0, f}, medium, o);
    // It climbs to near its reflection, then no step passes: not the work bound.
    EXPECT_EQ(r.ending, pellac::ending_3d::stalled) << f;
    EXPECT_GT(r.steps, 100) << f;
    EXPECT_LT(r.steps, o.max_steps) << f;
    EXPECT_TRUE(r.hops.empty()) << f;
  }
  // The extraordinary wave reflects at X = 1 - Y, away from the meeting point.
  o.wave = pellac::wave_mode::extraordinary;
  const pellac::ray_3d x = pellac::trace_ray_3d({50.0, 0.0, 0.0, 90.0, 0.0, 4.0}, medium, o);
  EXPECT_EQ(x.ending, pellac::ending_3d::hops);
  EXPECT_EQ(x.hops.size(), 1u);
}
