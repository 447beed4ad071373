// The HF signal-strength function of the extension.
#pragma once

#include <pybind11/pybind11.h>

namespace radioprop_python {
void add_hf(pybind11::module_& m);
}
