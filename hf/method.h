// Median HF sky-wave field strength on paths up to 7000 km: the loss terms of
// the CCIR/ITU-R short-path method (free space, absorption, above-MUF,
// ground reflection, auroral and other, "not otherwise included") with the
// auxiliary models they call (almanac, E-layer critical frequency, a degree-6
// field model, geomagnetic latitude). Double precision; angles in degrees
// unless a name says otherwise; km, MHz, dB.
#pragma once

#include <vector>

namespace hf {

inline constexpr double EARTH_RADIUS = 6371.009;        // km, the method's Earth
inline constexpr double PI = 3.14159265358979323846;
inline constexpr double DEG = PI / 180.0;               // radians per degree
inline constexpr double LOSS_NOT_OTHERWISE = 9.14;      // dB, Lz
inline constexpr double FIELD_CONSTANT = 136.6;         // dB, e.i.r.p. in dB(1 kW) to dB(1 uV/m)
inline constexpr double POWER_CONSTANT = 107.2;         // dB, field to power into an isotropic antenna
inline constexpr double MAX_R12 = 160.0;                // the method's sunspot limit (the layer model's is 165)
inline constexpr double PENETRATION_HEIGHT = 90.0;      // km, absorption entry points
inline constexpr double INCIDENCE_HEIGHT = 110.0;       // km, incidence angle of the absorption
inline constexpr double E_MIRROR_HEIGHT = 110.0;        // km
inline constexpr double MIN_ELEVATION = 3.0;            // degrees, the method's lowest elevation
inline constexpr double LONGEST_HOP = 4000.0;           // km

// Where small differences from the published reference implementation are a
// choice: `reference` reproduces its outputs (and reads the foF2 maps one
// hour after the Sun's UT, as they do); `clean` takes the evident
// intent (night-time foE from the solar time, the southern polar-night rule
// for latitudes below -72.56 degrees, the mid-path local time not truncated).
enum class conventions { clean, reference };

struct geo_point {
  double lat = 0.0;  // degrees, north positive
  double lon = 0.0;  // degrees, east positive
};

// ---- Great circle -------------------------------------------------------

// Ground distance (km) on the method's Earth.
double great_circle_distance(const geo_point& a, const geo_point& b);
// Initial bearing from a to b, degrees clockwise from north in [0, 360).
double bearing(const geo_point& a, const geo_point& b);
// Point at fraction s of the path a -> b (spherical linear interpolation).
geo_point path_point(const geo_point& a, const geo_point& b, double s);

// ---- Sun ----------------------------------------------------------------

struct sun_position {
  double declination = 0.0;  // degrees
  double equation_of_time = 0.0;  // minutes
};
// The almanac for the 15th of `month` at UT t (h).
sun_position sun_at(int month, double t);
// Solar zenith angle (degrees) at a point, month, UT t.
double solar_zenith(const geo_point& p, int month, double t);
// UT (h, in [0, 24)) of local solar noon at the point.
double solar_noon(const geo_point& p, int month, double t);
// Zenith angle at the local solar noon of the point.
double noon_zenith(const geo_point& p, int month, double t);
// UT of sunrise and sunset; NaN in polar day or night.
struct sun_times {
  double rise = 0.0, set = 0.0;
};
sun_times sunrise_sunset(const geo_point& p, int month, double t);

// ---- Ionosphere and field ----------------------------------------------

// E-layer critical frequency (MHz) at the point for sunspot number r12.
double critical_frequency_e(const geo_point& p, int month, double t, double r12,
                            conventions c = conventions::clean);

struct field_values {
  double dip = 0.0;          // magnetic dip I, degrees
  double gyrofrequency = 0.0;  // fH, MHz
};
// Degree-6 spherical-harmonic field model at height h (km) above the point.
field_values magnetic_field(const geo_point& p, double height);
// Geomagnetic latitude (degrees), pole at 78.5 N, 68.2 W.
double geomagnetic_latitude(const geo_point& p);

// ---- Loss terms ---------------------------------------------------------

enum class layer_class { e, f };

// Angle of incidence (radians) at height h (km) of a straight ray leaving the
// ground at elevation (degrees).
double incidence_angle(double elevation, double height);
// Elevation (degrees) of a hop of ground length d (km) from a mirror at height hr (km).
double mirror_elevation(double hop_length, double hr);
// Virtual slant range (km) of an n-hop mode over D km at elevation (degrees).
double slant_range(int hops, double distance, double elevation);
// Ground distance (km) from the foot of a straight ray to where it crosses height h.
double crossing_distance(double elevation, double height);

// Free-space loss (dB) over a path of p km at f MHz.
double free_space_loss(double f, double path_km);

// Absorption factor at local noon for sunspot number 0 (table by |latitude|).
double noon_absorption_factor(double abs_lat, int month);
// Diurnal exponent p from the dip (degrees) at 100 km, latitude and month.
double diurnal_exponent(double dip, double lat, int month);
// Penetration factor phi_n of the ratio T = fv / foE.
double penetration_factor(double ratio);

// One entry point of the ray into the absorbing region.
struct penetration_point {
  geo_point where;
};

struct absorption_inputs {
  double frequency = 0.0;       // MHz
  int hops = 1;
  double elevation = 0.0;       // degrees, for the incidence at 110 km
  double r12 = 0.0;
  int month = 1;
  double t = 0.0;               // UT, h
  double fl = 0.0;              // longitudinal gyrofrequency at the control points, MHz
  std::vector<geo_point> points;  // 2 n points
  conventions c = conventions::clean;
};
// Absorption Li (dB).
double absorption_loss(const absorption_inputs& in);

// Above-the-MUF loss Lm (dB) at f with the mode's MUF fb, over D km.
double above_muf_loss(double f, double fb, layer_class layer, double distance);

// Ground-reflection loss Lg (dB) of an n-hop mode.
double ground_loss(int hops);

// Auroral and other losses Lh (dB): mean over the control points of the
// table value for the hop length (km), month and mid-path local time.
double auroral_loss(const std::vector<geo_point>& control_points, double hop_length, int month,
                    double t, double midpoint_lon, conventions c = conventions::clean);

// ---- Path: control points, longitudinal gyrofrequency, distance limit ---

// dmax (km) from foF2, foE (MHz) and M(3000)F2 at a point.
double dmax(double fof2, double foe, double m3000);
// The control points of a layer class for a path of D km with the hop
// length d0 (km) of its lowest-order F mode.
std::vector<geo_point> control_points(const geo_point& tx, const geo_point& rx, layer_class layer,
                                      double path_dmax, double d0);
// Mean of |fH sin I| at 100 km over the points (MHz).
double longitudinal_gyrofrequency(const std::vector<geo_point>& points);

// Penetration points of the method's straight-line geometry: per hop, where
// the ray at the elevation crosses 90 km on its way up and down.
std::vector<geo_point> method_penetration_points(const geo_point& tx, const geo_point& rx, int hops,
                                                 double elevation);

// dmax before the 4000 km cap.
double dmax_uncapped(double fof2, double foe, double m3000);

// The ionosphere at a control point, as the basic MUF needs it.
struct control_ionosphere {
  double fof2 = 0.0;   // MHz
  double m3000 = 0.0;  // M(3000)F2
  double foe = 0.0;    // MHz
  double fh = 0.0;     // gyrofrequency at 300 km, MHz
};
// F2 MUF (MHz) of a hop of d km at a control point, with the distance scale
// cp_dmax (km).
double f2_muf(double hop_length, const control_ionosphere& cp, double cp_dmax);
// Basic MUF of the n-hop F2 mode (n >= n0, the lowest order) over D km: at the
// midpoint if D <= dmax, else from the two points d0/2 from the ends.
double f2_basic_muf(int hops, int lowest_hops, double distance, double path_dmax,
                    const control_ionosphere& mid, const control_ionosphere& near_tx,
                    const control_ionosphere& near_rx);
// The extraordinary wave's part of that basic MUF: the terms (fH/2)(1 - d/dmax)
// at the control points with their own fH, carried through it (the MUF with
// fH less the MUF without), never below zero: the X wave reflects above the O.
double extraordinary_term(int hops, int lowest_hops, double distance, double path_dmax,
                          const control_ionosphere& mid, const control_ionosphere& near_tx,
                          const control_ionosphere& near_rx);
// Basic MUF of a path of 7000-9000 km: the lowest-order F2 hop at the two
// points d0/2 from the ends, each with its own dmax (at most 4000 km).
double transition_basic_muf(int lowest_hops, double distance, const control_ionosphere& near_tx,
                            const control_ionosphere& near_rx);
// Basic MUF of an E mode at elevation (degrees) with foE (MHz) at its control point.
double e_basic_muf(double foe, double elevation);

// ---- One mode -------------------------------------------------------------

// What every mode of a path shares.
struct path_context {
  geo_point tx, rx;
  int month = 1;
  double t = 0.0;         // UT, h
  double r12 = 0.0;       // sunspot number
  double distance = 0.0;  // km
  double dmax = LONGEST_HOP;  // km, chooses the control points
  double d0 = 0.0;        // km, hop length of the lowest-order F mode
  conventions c = conventions::clean;
};
path_context make_path(const geo_point& tx, const geo_point& rx, int month, double t, double r12,
                       double path_dmax, double d0, conventions c = conventions::clean);

// A mode's geometry, from the method's straight lines or from a traced ray.
struct mode_geometry {
  int hops = 1;
  layer_class layer = layer_class::f;
  double launch_elevation = 0.0;   // degrees, transmitter gain and incidence
  double arrival_elevation = 0.0;  // degrees, receiver gain
  double path_length = 0.0;        // km: virtual slant range or group path
  std::vector<geo_point> penetration;  // 2 n points at 90 km
  double muf = 0.0;  // MHz; Lm applies above it (a ray that lands: its own frequency or more)
};
// The method's geometry of an n-hop mode at a given elevation.
mode_geometry method_geometry(const path_context& path, int hops, layer_class layer, double elevation,
                              double muf);

struct mode_losses {
  double free_space = 0.0, absorption = 0.0, above_muf = 0.0, ground = 0.0, auroral = 0.0,
         other = LOSS_NOT_OTHERWISE, basic = 0.0;  // dB
};
mode_losses mode_loss(const path_context& path, const mode_geometry& mode, double f);

// ---- Field strength and power -------------------------------------------

// Field strength (dB(1 uV/m)) from transmitter power (dB(1 kW)), gain (dBi),
// frequency and basic loss.
double field_strength(double power_dbkw, double gain, double f, double basic_loss);
// Received power (dBW) of a field into an antenna of gain (dBi).
double received_power(double field, double gain, double f);
// 10 log10 of the sum of 10^(x/10); -inf for none.
double power_sum(const std::vector<double>& db);

}  // namespace hf
