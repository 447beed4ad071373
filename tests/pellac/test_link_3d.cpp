// Links in three dimensions: against the plane links where the medium allows
// it, the landing of every mode on the receiver, and the extraordinary
// wave's MUF above the ordinary's on a short path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "constants.h"
#include "link.h"
#include "link_3d.h"
#include "option_error.h"
#include "trace_3d.h"
#include "volume_fixtures.h"

namespace {

using fixtures::axis;
constexpr double RAD = 1.0 / pellac::DEG_PER_RAD;

// One F layer: 10 MHz at 300 km, scale 50 km.
double layer(double, double, double h) { return fixtures::chapman_fp(10.0, 300.0, 50.0, h); }

// The point d km from (lat, lon) at bearing b on the sphere, degrees.
std::pair<double, double> destination(double lat, double lon, double b, double d) {
  const double s = d / pellac::EARTH_RADIUS_KM, p = lat * RAD;
  const double q = std::asin(std::sin(p) * std::cos(s) + std::cos(p) * std::sin(s) * std::cos(b * RAD));
  const double l = lon * RAD + std::atan2(std::sin(b * RAD) * std::sin(s) * std::cos(p),
                                          std::cos(s) - std::sin(p) * std::sin(q));
  return {q / RAD, l / RAD};
}

// Great-circle distance between two places, km (haversine: exact at short range).
double distance(double lat0, double lon0, double lat1, double lon1) {
  const double a = lat0 * RAD, b = lat1 * RAD;
  const double h = std::pow(std::sin(0.5 * (b - a)), 2) +
                   std::cos(a) * std::cos(b) * std::pow(std::sin(0.5 * (lon1 - lon0) * RAD), 2);
  return 2.0 * pellac::EARTH_RADIUS_KM * std::asin(std::sqrt(h));
}

TEST(Link3d, StratifiedWithoutFieldGivesThePlaneModes) {
  // Columns all alike, no field: each 3-D mode is a plane mode on the path's
  // great circle. The plane tracer takes its height derivatives from central
  // differences, whose error falls as dh^2: its grid has 0.25 km rows, the
  // volume 1 km rows. The high rays pass next to penetration, where the
  // landing moves by 1e4-1e6 km per degree.
  const double dh = 0.25;
  const int nh = static_cast<int>(500 / dh) + 1, nr = 120;
  const pellac::volume_medium medium(
      fixtures::formula_volume(axis(10, 1, 31), axis(-3, 1, 7), axis(0, 1, 501), layer));
  std::vector<double> grid(static_cast<std::size_t>(nh * nr));
  for (int j = 0; j < nr; ++j)
    for (int i = 0; i < nh; ++i) grid[static_cast<std::size_t>(i + j * nh)] = layer(0, 0, i * dh);
  const pellac::density_grid plane(grid, {0.0, dh, 20.0, nr, nh});
  const double d = 1500.0;
  const auto [rx_lat, rx_lon] = destination(15.0, 0.0, 0.0, d);
  const std::vector<double> f = {12.0, 14.0};
  pellac::link_options lo;
  lo.hops = {1, 2};
  lo.fan.max_hops = 2;
  lo.fan.threads = 3;
  const pellac::link_result flat = pellac::find_link_modes(0.0, d, f, plane, lo);
  pellac::link_3d_options o;
  o.waves = {pellac::wave_mode::none};
  o.hops = {1, 2};
  o.threads = 3;
  const pellac::link_3d_result links = pellac::find_link_modes_3d({15.0, 0.0, 0.0, rx_lat, rx_lon}, f, medium, o);
  EXPECT_NEAR(links.distance, d, 1e-6);
  EXPECT_NEAR(std::remainder(links.bearing, 360.0), 0.0, 1e-9);
  ASSERT_EQ(links.modes.size(), flat.modes.size());
  ASSERT_EQ(flat.modes.size(), 5u);  // 12 MHz: 1F low, 2F low and high; 14 MHz: 1F low and high
  for (std::size_t i = 0; i < flat.modes.size(); ++i) {
    const pellac::link_mode& p = flat.modes[i];
    const pellac::link_mode_3d& m = links.modes[i];
    std::printf("%g MHz %dF %s: elevation %.6f vs %.6f, group %.4f vs %.4f km, loss %.3f vs %.3f dB, miss %.2g km\n",
                p.frequency, p.hops, pellac::branch_name(p.ray), m.elevation, p.elevation, m.landing.group,
                p.group_path, m.landing.loss, p.loss, m.miss);
    EXPECT_EQ(m.frequency, p.frequency);
    EXPECT_EQ(m.hops, p.hops);
    ASSERT_EQ(m.ray, p.ray);
    // Measured: low rays 9e-5 degrees and 8e-7 of the group path; high rays
    // 2e-4 degrees and 3.3e-6.
    const bool low = m.ray == pellac::ray_branch::low;
    EXPECT_NEAR(m.elevation, p.elevation, low ? 3e-4 : 1e-3);
    EXPECT_NEAR(m.landing.group, p.group_path, (low ? 3e-6 : 2e-5) * p.group_path);
    EXPECT_NEAR(m.bearing, 0.0, 1e-9);
    EXPECT_LT(m.miss, low ? o.tolerance : 0.01);  // a high ray's landing is noisy: 0.002 km measured
    if (low) {
      EXPECT_NEAR(m.landing.loss, p.loss, 0.01);
    }
  }
  // The MUF of each hop count as the plane's, to its resolution.
  ASSERT_EQ(links.mufs.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    std::printf("%dF MUF %.3f vs %.3f MHz\n", links.mufs[k].hops, links.mufs[k].all.frequency, flat.muf[k]);
    EXPECT_NEAR(links.mufs[k].all.frequency, flat.muf[k], 0.015);
    EXPECT_EQ(links.mufs[k].all.layer, pellac::layer_name::f);
    EXPECT_TRUE(std::isnan(links.mufs[k].e.frequency));
  }
}

TEST(Link3d, ModesOfBothWavesLandOnTheReceiver) {
  // The June-noon model over Europe with the layer model's dipole: every
  // mode's launch, traced on its own, lands within the tolerance of the
  // receiver, off the great circle's bearing; the same on one thread and three.
  const pellac::volume_medium medium(fixtures::june_noon(36, 60, -6, 30));
  const pellac::link_ends ends{45.0, 2.0, 0.0, 52.0, 21.0};
  pellac::link_3d_options o;
  o.hops = {1, 2};
  o.muf = false;
  o.points = false;
  o.threads = 1;
  const std::vector<double> f = {9.0};
  const pellac::link_3d_result one = pellac::find_link_modes_3d(ends, f, medium, o);
  o.threads = 3;
  const pellac::link_3d_result three = pellac::find_link_modes_3d(ends, f, medium, o);
  ASSERT_EQ(one.modes.size(), three.modes.size());
  int of_wave[2] = {0, 0}, steep = 0;
  for (std::size_t i = 0; i < one.modes.size(); ++i) {
    const pellac::link_mode_3d& m = one.modes[i];
    EXPECT_EQ(m.elevation, three.modes[i].elevation);
    EXPECT_EQ(m.bearing, three.modes[i].bearing);
    pellac::options_3d t;
    t.wave = m.wave;
    t.max_hops = m.hops;
    t.spreading = false;
    const pellac::ray_3d ray = pellac::trace_ray_3d({ends.tx_lat, ends.tx_lon, 0.0, m.elevation, m.bearing, m.frequency},
                                                    medium, t);
    ASSERT_EQ(static_cast<int>(ray.hops.size()), m.hops);
    const pellac::hop_3d& h = ray.hops.back();
    const double miss = distance(h.lat, h.lon, ends.rx_lat, ends.rx_lon);
    std::printf("%g MHz %s %d hops %s: elevation %.4f, bearing %.4f (path %.4f), miss %.2g km, absorption %.2f dB\n",
                m.frequency, m.wave == pellac::wave_mode::ordinary ? "O" : "X", m.hops, pellac::branch_name(m.ray),
                m.elevation, m.bearing, one.bearing, miss, m.landing.absorption);
    // Within the tolerance, or within 1 km for a ray next to a layer's
    // penetration whose landing moves by 1e4 km a degree or more (0.53 km
    // measured for the O wave's 2-hop ray at 21.9 degrees, by the E layer's edge).
    if (miss > o.tolerance + 1e-6) {
      EXPECT_LT(miss, 1.0);
      double slope = 0.0;
      for (double de : {-1e-4, 1e-4}) {
        const pellac::ray_3d n = pellac::trace_ray_3d(
            {ends.tx_lat, ends.tx_lon, 0.0, m.elevation + de, m.bearing, m.frequency}, medium, t);
        if (static_cast<int>(n.hops.size()) < m.hops) continue;
        slope = std::max(slope, std::fabs(n.hops.back().ground_range - h.ground_range) / 1e-4);
      }
      EXPECT_GT(slope, 1e4);
      ++steep;
    }
    EXPECT_NEAR(miss, m.miss, 1e-6);
    EXPECT_GT(m.landing.absorption, 0.0);
    // A magnetised ray leaves the great circle's plane: its bearing differs.
    EXPECT_GT(std::fabs(m.bearing - one.bearing), 1e-4);
    ++of_wave[m.wave == pellac::wave_mode::ordinary ? 0 : 1];
  }
  EXPECT_LE(steep, 2);
  EXPECT_GE(of_wave[0], 3);
  EXPECT_GE(of_wave[1], 3);
}

TEST(Link3d, ExtraordinaryMufExceedsTheOrdinary) {
  // One-hop MUFs of short paths eastward from 45 N through the F layer in a
  // centred dipole. The X wave reflects where X = 1 - Y, as if about fH / 2
  // lower at vertical incidence; obliquely across the field the difference
  // is smaller (measured below against fH / 2 at the reflection point).
  const fixtures::dipole field{80.0, -70.0, 30000.0};
  const pellac::volume_medium medium(
      fixtures::formula_volume(axis(40, 1, 11), axis(-5, 1, 26), axis(0, 2, 251), layer, field));
  pellac::link_3d_options o;
  o.hops = {1};
  o.points = false;
  for (double d : {600.0, 1000.0}) {
    const auto [rx_lat, rx_lon] = destination(45.0, 0.0, 90.0, d);
    const auto mid = destination(45.0, 0.0, 90.0, d / 2);
    const plasma::field_ned b = field(mid.first, mid.second, 300.0);
    const double fh = pellac::GYRO_MHZ_PER_NT * std::sqrt(b.north * b.north + b.east * b.east + b.down * b.down);
    const pellac::link_ends ends{45.0, 0.0, 0.0, rx_lat, rx_lon};
    const pellac::link_3d_result r = pellac::find_link_modes_3d(ends, {10.0}, medium, o);
    ASSERT_EQ(r.mufs.size(), 2u);
    const pellac::link_muf_3d& mo = r.mufs[0].all;
    const pellac::link_muf_3d& mx = r.mufs[1].all;
    std::printf("%g km: O MUF %.3f, X MUF %.3f, difference %.3f MHz against fH / 2 %.3f MHz\n", d, mo.frequency,
                mx.frequency, mx.frequency - mo.frequency, fh / 2);
    EXPECT_GT(mx.frequency - mo.frequency, 0.4 * fh / 2);
    EXPECT_LT(mx.frequency - mo.frequency, 0.75 * fh / 2);
    // Between the two MUFs only the X wave has modes, a low and a high ray
    // found from the starts a half gyrofrequency below.
    const double between = 0.5 * (mo.frequency + mx.frequency);
    o.muf = false;
    const pellac::link_3d_result m = pellac::find_link_modes_3d(ends, {between}, medium, o);
    o.muf = true;
    int waves[2] = {0, 0};
    for (const auto& x : m.modes) ++waves[x.wave == pellac::wave_mode::ordinary ? 0 : 1];
    EXPECT_EQ(waves[0], 0);
    EXPECT_EQ(waves[1], 2);
  }
}

}  // namespace
