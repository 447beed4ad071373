// Physical and numerical constants of the HF ray tracer.
#pragma once

#include "earth.h"

namespace pellac {

inline constexpr double EARTH_RADIUS_KM = radioprop::EARTH_RADIUS_KM;  // spherical Earth, km
inline constexpr double PLASMA_CONSTANT = 8.06e-5;            // X = PLASMA_CONSTANT * N / f^2, N in cm^-3, f in MHz
inline constexpr double DEG_PER_RAD = 57.29577951308232;      // degrees per radian
inline constexpr double FOUR_PI = 12.566370614359172;         // in the free-space loss
inline constexpr double WAVELENGTH_FACTOR_KM_MHZ = 0.3;       // wavelength in km is 0.3 / f

inline constexpr double TRACE_TOLERANCE = 1e-8;               // error bound of one step on theta, rad
inline constexpr double MAX_STEP = 10.0;                      // first step of every hop and largest step, km of group path
inline constexpr double MIN_STEP = 0.05;                      // smallest step, km of group path
inline constexpr double PATH_STEP = 40.0;                     // group path between recorded points, km
inline constexpr double ANGLE_STEP = 1.0;                     // turning between recorded points, degrees
inline constexpr double MIN_RECORD_HEIGHT = 10.0;             // no in-flight point at or below this height, km
inline constexpr double INITIAL_HEIGHT_BEFORE = 1e-24;        // height before the first step of a hop, km
inline constexpr int MAX_HOPS = 10;                           // ground contacts traced at most
inline constexpr int MAX_POINTS = 10000;                      // capacity of each point array

}  // namespace pellac
