// The checks of a Zorvan call's inputs that the environment is built from:
// each gives an empty text when that part is usable, otherwise a message
// naming the input and the limit.
#pragma once

#include <string>

#include "environment.h"

namespace zorvan {

// Empty when the terrain part of the inputs (M, the 5 x M table) is usable,
// otherwise a message naming the input and the limit.
std::string check_terrain(const inputs& in);
// Likewise for the refractivity part (K, inputs 7 and 8).
std::string check_levels(const inputs& in);
// Likewise for the antenna height against the ground at range 0 of an
// environment built from the same inputs: the antenna must stand above it.
std::string check_antenna(const inputs& in, const environment& env);

}  // namespace zorvan
