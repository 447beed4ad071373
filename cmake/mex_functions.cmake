# The MEX functions: name, entry source, core library, help file. The build,
# the install, the Octave package and its test all take them from here.
radioprop_add_mex(Pellac SOURCES pellac/pellac_mex.cpp LINK pellac_core HELP pellac/Pellac.m)
radioprop_add_mex(pellac_fan SOURCES pellac/pellac_fan_mex.cpp LINK pellac_core HELP pellac/pellac_fan.m)
radioprop_add_mex(pellac_link SOURCES pellac/pellac_link_mex.cpp LINK pellac_core HELP pellac/pellac_link.m)
radioprop_add_mex(pellac_3d SOURCES pellac/pellac_3d_mex.cpp LINK pellac3d_core HELP pellac/pellac_3d.m)
radioprop_add_mex(pellac_link_3d SOURCES pellac/pellac_link_3d_mex.cpp LINK pellac3d_core HELP pellac/pellac_link_3d.m)
radioprop_add_mex(plasma SOURCES plasma/plasma_mex.cpp LINK plasma_core HELP plasma/plasma.m)
radioprop_add_mex(plasma_volume SOURCES plasma/plasma_volume_mex.cpp LINK plasma_core HELP plasma/plasma_volume.m)
radioprop_add_mex(Zorvan SOURCES zorvan/zorvan_mex.cpp LINK zorvan_core HELP zorvan/Zorvan.m)
radioprop_add_mex(hf_predict SOURCES hf/hf_predict_mex.cpp LINK hf_core HELP hf/hf_predict.m)
