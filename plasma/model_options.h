// Choices of the ionospheric model beyond its default: which foF2 maps, which
// magnetic field, which F2 profile shape. The defaults give the default model.
#pragma once

#include "magnetic_field.h"

namespace plasma {

enum class foF2_map_set { ursi, ccir };
enum class field_model { dipole, igrf };
enum class profile_shape { standard, consistent };

struct model_options {
  foF2_map_set foF2_maps = foF2_map_set::ursi;
  field_model field = field_model::dipole;
  double year = 0.0;  // decimal year of the field, with field_model::igrf
  profile_shape profile = profile_shape::standard;
};

// The field 'igrf' without a year its coefficients span.
inline bool igrf_year_missing(const model_options& m) {
  return m.field == field_model::igrf && !igrf_covers(m.year);
}

}  // namespace plasma
