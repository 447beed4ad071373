// The text values of hf_predict's options, as the host functions take them.
// An unknown text throws std::invalid_argument naming the option (as given)
// and listing the choices.
#pragma once

#include <string>

#include "predict.h"

namespace hf {

man_made_environment environment_named(const std::string& text, const std::string& option);
geometry_source geometry_named(const std::string& text, const std::string& option);
path_way way_named(const std::string& text, const std::string& option);

}  // namespace hf
