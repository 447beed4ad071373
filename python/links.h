// The fan and link functions of the extension.
#pragma once

#include <pybind11/pybind11.h>

namespace radioprop_python {
void add_links(pybind11::module_& m);
}
