// plasma_volume and pellac_3d of the extension.
#pragma once

#include <pybind11/pybind11.h>

namespace radioprop_python {
void add_rays_3d(pybind11::module_& m);
}
