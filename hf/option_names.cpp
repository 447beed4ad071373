#include "option_names.h"

#include <cstddef>
#include <stdexcept>

namespace hf {

namespace {

// N is deduced from both arrays, so tables of unequal length do not compile. The pairing by index
// is unchecked: a text and its value must share a position.
template <class Enum, std::size_t N>
Enum named(const std::string& text, const std::string& option, const char* const (&names)[N],
           const Enum (&values)[N]) {
  std::string listing;
  for (std::size_t i = 0; i < N; ++i) {
    // The match is exact, including case: "Rural" is rejected.
    if (text == names[i]) return values[i];
    // Grows with each miss, so it is complete only when the throw is reached: 'rays', then 'rays',
    // 'method'.
    listing += (i ? ", '" : "'") + std::string(names[i]) + "'";
  }
  throw std::invalid_argument(option + " must be one of " + listing);
}

}  // namespace

man_made_environment environment_named(const std::string& text, const std::string& option) {
  // "quiet rural" takes a space; "quiet_rural" throws.
  static const char* const names[] = {"city", "residential", "rural", "quiet rural"};
  static const man_made_environment values[] = {man_made_environment::city, man_made_environment::residential,
                                                man_made_environment::rural, man_made_environment::quiet_rural};
  return named(text, option, names, values);
}

geometry_source geometry_named(const std::string& text, const std::string& option) {
  // Table order is also the order of choices in the error message.
  static const char* const names[] = {"rays", "method"};
  static const geometry_source values[] = {geometry_source::rays, geometry_source::method};
  return named(text, option, names, values);
}

path_way way_named(const std::string& text, const std::string& option) {
  static const char* const names[] = {"short", "long"};
  static const path_way values[] = {path_way::short_way, path_way::long_way};
  return named(text, option, names, values);
}

}  // namespace hf
