// hf_predict's outputs, each key beside the member it reads, for every host:
// one value per listed frequency, per hop count 1..max_hops, or per
// prediction. A new output is one row here. "frequency" and the modes are
// written by each host itself; a row with octave = false is not an Octave
// field.
#pragma once

#include <vector>

#include "predict.h"

namespace hf {

template <class Owner, class Value>
struct output_column {
  const char* key;
  Value Owner::*member;
  bool octave = true;
};
using frequency_output = output_column<frequency_columns, std::vector<double>>;
using hop_output = output_column<prediction, std::vector<double>>;
using muf_ray_output = output_column<muf_ray_columns, std::vector<double>>;
using prediction_value = output_column<prediction, double>;

inline constexpr frequency_output FREQUENCY_OUTPUTS[] = {
    {"field", &frequency_columns::field},
    {"power", &frequency_columns::power},
    {"snr", &frequency_columns::snr},
    {"noise_atmospheric", &frequency_columns::atmospheric},
    {"noise_man_made", &frequency_columns::man_made},
    {"noise_galactic", &frequency_columns::galactic},
    {"noise_total", &frequency_columns::noise_total},
    {"noise_power", &frequency_columns::noise_power},
    {"mode_count", &frequency_columns::modes, false},
    {"field_upper", &frequency_columns::field_upper},
    {"field_lower", &frequency_columns::field_lower},
    {"snr_upper", &frequency_columns::snr_upper},
    {"snr_lower", &frequency_columns::snr_lower},
    {"probability", &frequency_columns::probability},
    {"reliability", &frequency_columns::reliability},
};
inline constexpr hop_output HOP_OUTPUTS[] = {
    {"muf_f", &prediction::muf_f},
    {"muf_e", &prediction::muf_e},
};
inline constexpr muf_ray_output MUF_RAY_OUTPUTS[] = {
    {"muf_f_elevation", &muf_ray_columns::f_elevation},
    {"muf_f_group", &muf_ray_columns::f_group},
    {"muf_f_lower_bound", &muf_ray_columns::f_lower_bound},
    {"muf_e_elevation", &muf_ray_columns::e_elevation},
    {"muf_e_group", &muf_ray_columns::e_group},
    {"muf_e_lower_bound", &muf_ray_columns::e_lower_bound},
};
inline constexpr prediction_value PREDICTION_VALUES[] = {
    {"distance", &prediction::distance},
    {"basic_muf", &prediction::basic_muf},
    {"muf", &prediction::muf},
    {"luf", &prediction::luf},
};

}  // namespace hf
