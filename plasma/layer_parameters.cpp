#include "layer_parameters.h"

#include <algorithm>
#include <cmath>

namespace plasma {
namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float RAD_DEG_DIP = 57.295776f;   // degrees per radian, dipole geometry
constexpr float RAD_DEG_MODIP = 57.29578f;  // degrees per radian, modified dip
constexpr float HOUR_ANGLE = 0.2617994f;    // 15 degrees per hour, radians

struct vec3 {
  float x, y, z;
};

float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

const vec3& dipole_axis() {
  static const vec3 m = {std::cos(DIPOLE_A) * std::cos(DIPOLE_B),
                         std::cos(DIPOLE_A) * std::sin(DIPOLE_B), std::sin(DIPOLE_A)};
  return m;
}

float fourth_root(float x) { return std::sqrt(std::sqrt(x)); }

}  // namespace

solar_values solar_layers(float lambda, float phi, float ut, int month, int day, float r) {
  // Declination: 23.44 degrees times the sine of 0.9856 degrees per day since the equinox.
  const float delta = 0.40910518f * std::sin(0.017201966f * (static_cast<float>(month - 1) * 30.41f +
                                                              static_cast<float>(day) - 80.7f));
  const float lt = std::fmod(ut + lambda / 15.0f, 24.0f);
  const float phr = phi * DEG_TO_RAD;
  float cos_chi = std::sin(phr) * std::sin(delta) +
                  std::cos(phr) * std::cos(delta) * std::cos((lt - 12.0f) * HOUR_ANGLE);
  cos_chi = std::clamp(cos_chi, -1.0f, 1.0f);
  const float chi = std::acos(cos_chi);

  solar_values s;
  s.chi_deg = chi / DEG_TO_RAD;
  s.foe = 0.9f * fourth_root(180.0f + 1.44f * r) * fourth_root(std::max(cos_chi, 1e-8f));
  s.fof1 = (4.3f + 0.01f * r) * fourth_root(std::max(std::cos(0.831f * chi), 1e-20f));
  return s;
}

float magnetic_dip(float lambda, float phi) {
  const float phr = phi / RAD_DEG_DIP;
  const float lar = lambda / RAD_DEG_DIP;
  const vec3 r = {LAYER_EARTH_RADIUS_KM * (std::cos(phr) * std::cos(lar)),
                  LAYER_EARTH_RADIUS_KM * (std::cos(phr) * std::sin(lar)),
                  LAYER_EARTH_RADIUS_KM * std::sin(phr)};
  const vec3 rho = {r.x - DIPOLE_CENTRE_X, r.y - DIPOLE_CENTRE_Y, r.z - DIPOLE_CENTRE_Z};
  const vec3& m = dipole_axis();
  const float m_rho = dot(m, rho);
  const float rho2 = dot(rho, rho);
  const vec3 b = {m.x - 3.0f * m_rho * rho.x / rho2, m.y - 3.0f * m_rho * rho.y / rho2,
                  m.z - 3.0f * m_rho * rho.z / rho2};
  // The sine can round just past 1 near the dip poles.
  const float sin_dip = std::clamp(dot(r, b) / (std::sqrt(dot(r, r)) * std::sqrt(dot(b, b))), -1.0f, 1.0f);
  return std::asin(sin_dip) * -RAD_DEG_DIP;
}

float modified_dip(float dip_deg, float phi) {
  return std::atan((dip_deg / RAD_DEG_MODIP) / std::sqrt(std::cos(phi / RAD_DEG_MODIP))) * RAD_DEG_MODIP;
}

layer_set layer_parameters(float phi, float lambda, const date& d, const activity& a,
                           map_scratch& scratch, const model_options& options) {
  const float r = a.r;
  const float ut = static_cast<float>(d.hour) + static_cast<float>(d.minute) / 60.0f;
  const solar_values sun = solar_layers(lambda, phi, ut, d.month, d.day, r);
  float dip = 0.0f;
  if (options.field == field_model::igrf) {
    if (scratch.field.year != options.year) scratch.field = igrf_coefficients_at(options.year);
    dip = igrf_dip(scratch.field, lambda, phi);
  } else {
    dip = magnetic_dip(lambda, phi);
  }
  const float mu = modified_dip(dip, phi);

  const map_values low = ccir_map(lambda, phi, ut, d.month, mu, 1, scratch, options.foF2_maps);
  const map_values high = ccir_map(lambda, phi, ut, d.month, mu, 2, scratch, options.foF2_maps);

  // Interpolation weight between the levels of sunspot number 0 and 100.
  const float w = std::min(std::fabs(std::min(r, SUNSPOT_LIMIT)) / 100.0f, 1.65f);
  float fof2 = (1.0f - w) * low.fof2 + w * high.fof2;

  // F2 peak from M(3000)F2 with the E-layer correction; the ratio is held at
  // 1.7 or more, below which the correction leaves its range of use (pole at 1.4).
  const float x = std::max(fof2 / std::max(sun.foe, 0.01f), 1.7f);
  const float hmf2 =
      1490.0f / ((1.0f - w) * low.m3000 + 0.096f * (r - 25.0f) / 150.0f + w * high.m3000 +
                 0.18f / (x - 1.4f)) -
      176.0f;

  const float chi_f = std::min(std::fabs(sun.chi_deg), 70.0f);
  const float hmf1 = 165.0f + 45.0f * std::log(1.0f / std::cos(chi_f * 0.7853982f / 45.0f));
  const float hf1 = 0.25f * hmf1;

  fof2 = fof2 * (1.1f - 0.025f * std::min(std::fabs(a.k) + 1.3f, 7.0f));

  // Lift of the F2 peak towards a topside reference height.
  const float href = 300.0f + 0.4f * std::min(r, SUNSPOT_LIMIT);
  const float t = 0.5f + 0.5f * std::tanh(0.25f * (hmf2 - href));
  const float hmf2_lifted = hmf2 * ((1.0f - t) + t * ((hmf2 - href) * 0.002f + 1.0f));

  // Day thickness from the F1-F2 separation, night thickness from the unlifted peak.
  const float c1 = sun.chi_deg / 60.0f;
  const float c2 = sun.chi_deg / 105.0f;
  const float e1 = std::exp(-(c1 * c1));
  const float e2 = std::exp(-(c2 * c2 * c2 * c2));
  const float hf2 = e1 * ((hmf2_lifted - hmf1) - 0.6667f * hf1) + (1.0f - e1) * (0.25f + 0.15f * e2) * hmf2;

  layer_set l;
  l.fo[0] = sun.foe;
  l.fo[1] = sun.fof1;
  l.fo[2] = fof2;
  l.hm[0] = E_PEAK_KM;
  l.hm[1] = hmf1;
  l.hm[2] = hmf2_lifted;
  l.h[0] = E_THICKNESS_KM;
  l.h[1] = hf1;
  l.h[2] = hf2;
  l.m3000 = (1.0f - w) * low.m3000 + w * high.m3000;
  return l;
}

}  // namespace plasma
