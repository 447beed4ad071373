#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "march.h"
#include "march_fixtures.h"
#include "propagate.h"

namespace zorvan {
namespace {

using testing::problem;

// A deterministic profile with energy at every vertical wavenumber.
std::vector<complex> rough_profile(std::size_t n) {
  std::vector<complex> f(n);
  unsigned s = 12345;
  auto next = [&] {
    s = s * 1103515245u + 12345u;
    return static_cast<double>((s >> 8) & 0xffff) / 65536.0 - 0.5;
  };
  for (complex& v : f) v = complex(next(), next());
  return f;
}

// Nz samples over [0, domain_height] with the FFT size of the march.
vertical_grid grid_of(std::size_t samples, double domain_height) {
  vertical_grid g;
  g.samples = samples;
  g.fft_order = static_cast<int>(std::log(static_cast<double>(samples)) / 0.6931471805599453 -
                                 9.999999747378752e-06) + 2;
  g.fft_size = std::size_t{1} << g.fft_order;
  g.domain_height = domain_height;
  g.spacing = domain_height / static_cast<double>(samples - 1);
  return g;
}

// A step of zero length is the identity on the spectrum: the profile comes
// back on the terrain index of the plane, phase-free and untapered (the
// domain top is absorbed by the marcher's layer, not by the step).
// Ground below the datum shifts the profile up by whole samples; those
// pushed past the top are dropped, not written beyond the arrays.
TEST(PropagatePlane, ZeroStepReturnsTheInput) {
  const vertical_grid g = grid_of(100, 99.0);  // dz = 1 m
  for (const double ground : {0.0, 3.5, -3.5}) {
    SCOPED_TRACE(ground);
    const environment env = build_environment(
        problem(10, 1, 300, {{0, ground}, {10000, ground}}, 0.01, 15, 0, {0, 1000}, {330, 448},
                10000, 100, 2, 2));
    const std::vector<complex> in = rough_profile(g.samples);
    const std::vector<complex> weights = rough_profile(g.samples);
    std::vector<complex> out(g.samples);
    propagation_workspace ws;
    propagate_plane(out, in, 500.0, 500.0, g, 300, 20, env, weights, ws);
    const long long shift = static_cast<long long>(ground);  // whole samples, toward zero
    for (long long q = 1; q <= static_cast<long long>(g.samples); ++q) {
      const complex got = out[static_cast<std::size_t>(q - 1)];
      if (q <= shift) {
        EXPECT_EQ(got, complex(0, 0)) << q;  // under the ground
      } else if (q - shift > static_cast<long long>(g.samples)) {
        EXPECT_NEAR(std::abs(got), 0.0, 1e-13) << q;  // nothing was put there
      } else {
        const complex expected = in[static_cast<std::size_t>(q - 1)];
        EXPECT_NEAR(std::abs(got - expected), 0.0, 1e-13) << q;
      }
    }
    // No range to travel: no downgoing field is separated.
    EXPECT_EQ(ws.spectrum_a[0], complex(0, 0));
    EXPECT_EQ(ws.spectrum_a[1], complex(0, 0));
  }
}

// Across a step in the terrain, over a range step short enough for the
// field to stay put: a rise blanks the samples under the new ground, a drop
// fills them from the ground image (the field mirrored about the old ground,
// times its reflection weight).
TEST(PropagatePlane, ReindexesAcrossTerrainStep) {
  const vertical_grid g = grid_of(64, 63 * 0.6);  // dz = 0.6 m > lambda / 2: no evanescent part
  const double dz = g.spacing;
  std::vector<complex> in(g.samples);
  for (std::size_t j = 0; j < g.samples; ++j) in[j] = complex(1.0 + 0.01 * j, 0.02 * j);
  std::vector<complex> weights(g.samples);
  for (std::size_t j = 0; j < g.samples; ++j) weights[j] = complex(-0.5, 0.1 * j / 64.0);

  struct jump {
    double before, after;
  };
  for (const jump& c : {jump{3.2 * dz, 0.0}, jump{0.0, 3.2 * dz}}) {
    SCOPED_TRACE(c.before);
    const environment env = build_environment(problem(
        10, 1, 300, {{0, c.before}, {100, c.before}, {100, c.after}, {1000, c.after}}, 0.01, 15,
        0, {0, 1000}, {330, 448}, 1000, 100, 2, 2));
    std::vector<complex> out(g.samples);
    propagation_workspace ws;
    propagate_plane(out, in, 100.0 - 1e-3, 100.0, g, 300, 20, env, weights, ws);
    const long long mp = static_cast<long long>(c.before / dz);
    const long long mn = static_cast<long long>(c.after / dz);
    for (long long q = 1; q <= 40; ++q) {
      complex expected;
      if (q <= mn) {
        expected = 0.0;
      } else if (q > mp) {
        expected = in[static_cast<std::size_t>(q - 1)];
      } else {
        const long long j = 2 * mp + 1 - q;  // mirror sample above the old ground
        expected = in[static_cast<std::size_t>(j - 1)] * weights[static_cast<std::size_t>(j - mp - 1)];
      }
      EXPECT_LT(std::abs(out[static_cast<std::size_t>(q - 1)] - expected), 3e-2 * std::abs(in[0]))
          << "sample " << q;
    }
  }
}

// Over level ground for vertical polarisation the image is reflected in
// the spectrum: a plane wave comes back from the ground times the
// coefficient -(q - sin g) / (q + sin g) at its own grazing angle g, steep
// or near the pseudo-Brewster angle (|q| ~ 0.06 for this sea at 300 MHz).
// A drop of the terrain by 40 m over a very short step shows the image
// below the old ground.
TEST(PropagatePlane, SpectralImageReflectsEachWaveAtItsAngle) {
  const vertical_grid g = grid_of(512, 511 * 0.2);
  const double dz = g.spacing, k = TWO_PI;
  const environment env = build_environment(problem(
      10, 2, 300, {{0, 200.2 * dz}, {100, 200.2 * dz}, {100, 0.0}, {1000, 0.0}}, 4, 70, 0,
      {0, 1000}, {330, 448}, 1000, 100, 2, 2));
  const terrain_sample ground = terrain_at(500, env);
  const complex q(ground.impedance_re, ground.impedance_im);
  const image_reflection image{q, 0.0};
  const std::vector<complex> weights(g.samples, complex(7, 7));  // not used for this ground
  for (const double sin_g : {0.5, 0.06, 0.2}) {
    SCOPED_TRACE(sin_g);
    std::vector<complex> in(g.samples);
    for (std::size_t j = 0; j < g.samples; ++j) in[j] = std::polar(1.0, -k * sin_g * (j + 0.5) * dz);
    std::vector<complex> out(g.samples);
    propagation_workspace ws;
    propagate_plane(out, in, 100.0 - 1e-3, 100.0, g, 300, 20, env, weights, ws, &image);
    const complex R = -((q - sin_g) / (q + sin_g));
    for (long long sample = 60; sample <= 140; ++sample) {  // away from the ends of the image
      const long long j = 2 * 200 + 1 - sample;  // mirror above the old ground
      const complex expected = R * in[static_cast<std::size_t>(j - 1)];
      EXPECT_LT(std::abs(out[static_cast<std::size_t>(sample - 1)] - expected), 3e-2) << sample;
    }
  }
  // The reflection kept from one step to the next follows the ground: a
  // workspace used with another impedance and roughness gives the bits of
  // a fresh one.
  const std::vector<complex> in = rough_profile(g.samples);
  const image_reflection rough{q * 2.0, 0.3};
  std::vector<complex> reused(g.samples), fresh(g.samples);
  propagation_workspace used, unused;
  propagate_plane(reused, in, 100.0 - 1e-3, 100.0, g, 300, 20, env, weights, used, &image);
  propagate_plane(reused, in, 100.0 - 1e-3, 100.0, g, 300, 20, env, weights, used, &rough);
  propagate_plane(fresh, in, 100.0 - 1e-3, 100.0, g, 300, 20, env, weights, unused, &rough);
  EXPECT_EQ(reused, fresh);
}

// The flat-ground phase curvature of the downgoing-field filter is used
// below 200 km and left out from 200 km on.
TEST(PropagatePlane, CurvatureFactorsStopAt200km) {
  const vertical_grid g = grid_of(1000, 999 * 0.5);
  const environment env = build_environment(problem(
      10, 1, 3000, {{0, 0}, {300000, 0}}, 4, 70, 0, {0, 1000}, {330, 448}, 300000, 100, 2, 2));
  const std::vector<complex> in = rough_profile(g.samples);
  const std::vector<complex> weights(g.samples, complex(-1, 0));
  auto ground_field = [&](double E) {
    std::vector<complex> out(g.samples);
    propagation_workspace ws;
    propagate_plane(out, in, 199000.0, E, g, 3000, 500, env, weights, ws);
    return ws.spectrum_a[0];
  };
  const complex below = ground_field(200000.0 - 1e-7);
  const complex at = ground_field(200000.0);
  const complex beyond = ground_field(200000.0 + 1e-7);
  EXPECT_GT(std::abs(at), 0.0);
  EXPECT_GT(std::abs(below - at), 0.05 * std::abs(at));
  EXPECT_LT(std::abs(beyond - at), 1e-4 * std::abs(at));
}

}  // namespace
}  // namespace zorvan
