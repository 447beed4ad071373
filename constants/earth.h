// The spherical Earth that the ray tracers, the ionosphere grid and the
// terrain march share. Each module takes it in its own unit and precision.
#pragma once

namespace radioprop {

inline constexpr double EARTH_RADIUS_KM = 6378.135;

}  // namespace radioprop
