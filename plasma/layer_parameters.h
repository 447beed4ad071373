// Critical frequencies, peak heights and thicknesses of the E, F1 and F2 layers
// at one ground point and time: solar-controlled E and F1, F2 from the
// numerical maps at two solar levels, the magnetic dip of an eccentric dipole.
// Single precision throughout; angles in degrees, heights in km, MHz.
#pragma once

#include "ccir_map.h"
#include "earth.h"

namespace plasma {

// The layer model holds its sunspot number here in the maps' interpolation
// and the F2 peak's lift; the short-path method holds its own at 160
// (hf's MAX_R12): two sources, two limits.
inline constexpr float SUNSPOT_LIMIT = 165.0f;
inline constexpr float LAYER_EARTH_RADIUS_KM = static_cast<float>(radioprop::EARTH_RADIUS_KM);
inline constexpr float E_PEAK_KM = 110.0f;
inline constexpr float E_THICKNESS_KM = 20.0f;

struct date {
  int month;   // 1..12
  int day;     // day of month
  int hour;    // universal time
  int minute;
};

struct activity {
  float r;  // sunspot number
  float k;  // activity index
};

// Each triple in the order E, F1, F2.
struct layer_set {
  float fo[3];  // critical frequency, MHz (F2 after the activity factor)
  float hm[3];  // peak height, km (F2 after the lift)
  float h[3];   // thickness parameter, km
  float m3000 = 0.0f;  // M(3000)F2 of the maps, interpolated as foF2
};

struct solar_values {
  float foe;      // MHz
  float fof1;     // MHz
  float chi_deg;  // solar zenith angle, degrees
};

// E and F1 critical frequencies and the zenith angle at east longitude lambda,
// latitude phi (degrees), universal time ut (h), sunspot number r. cos chi is
// held in [-1, 1]: in single precision it can round just past 1 near the
// subsolar point.
solar_values solar_layers(float lambda, float phi, float ut, int month, int day, float r);

// Dipole axis latitude and longitude (radians) and centre (km, Earth-centred:
// x to 0 N 0 E, y to 0 N 90 E, z to the north pole).
inline constexpr float DIPOLE_A = 1.3569936f;
inline constexpr float DIPOLE_B = 5.1618114f;
inline constexpr float DIPOLE_CENTRE_X = -434.66f;
inline constexpr float DIPOLE_CENTRE_Y = 199.47f;
inline constexpr float DIPOLE_CENTRE_Z = 80.25f;

// Dip I (degrees, positive where the field points down: northern magnetic
// hemisphere) at the ground, of a dipole with axis towards 77.75 N, 64.25 W
// and centre displaced (-434.66, 199.47, 80.25) km from the Earth's centre.
float magnetic_dip(float lambda, float phi);

// Modified dip latitude (degrees): tan(mu) = I / sqrt(cos phi), I in radians.
float modified_dip(float dip_deg, float phi);

// With options: the foF2 maps they name, and the dip of the IGRF main field
// of options.year at 300 km in place of the dipole's.
layer_set layer_parameters(float phi, float lambda, const date& d, const activity& a,
                           map_scratch& scratch, const model_options& options = {});

}  // namespace plasma
