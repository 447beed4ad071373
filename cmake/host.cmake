# Finds the host whose extension API the MEX functions are built for and
# provides radioprop_add_mex(NAME SOURCES... LINK libs... HELP file.m), used by
# the list of functions in cmake/mex_functions.cmake.
# Octave (mkoctfile) is preferred; MATLAB's own mex is used when Octave is absent
# or RADIOPROP_HOST is MATLAB.

set(RADIOPROP_MEX_DIR "${CMAKE_BINARY_DIR}/mex")
set(RADIOPROP_HOST_KIND NONE)

if(RADIOPROP_HOST STREQUAL "AUTO" OR RADIOPROP_HOST STREQUAL "OCTAVE")
  find_program(MKOCTFILE_EXECUTABLE mkoctfile)
  find_program(OCTAVE_EXECUTABLE octave-cli octave)
  if(MKOCTFILE_EXECUTABLE AND OCTAVE_EXECUTABLE)
    execute_process(COMMAND ${MKOCTFILE_EXECUTABLE} -p OCTINCLUDEDIR
      OUTPUT_VARIABLE OCTAVE_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(RADIOPROP_HOST_KIND OCTAVE)
  elseif(RADIOPROP_HOST STREQUAL "OCTAVE")
    message(FATAL_ERROR "RADIOPROP_HOST is OCTAVE but mkoctfile or octave was not found; "
                        "install the Debian packages octave and octave-dev")
  endif()
endif()
if(RADIOPROP_HOST_KIND STREQUAL "NONE" AND
   (RADIOPROP_HOST STREQUAL "AUTO" OR RADIOPROP_HOST STREQUAL "MATLAB"))
  find_package(Matlab QUIET)
  if(Matlab_FOUND)
    set(RADIOPROP_HOST_KIND MATLAB)
  elseif(RADIOPROP_HOST STREQUAL "MATLAB")
    message(FATAL_ERROR "RADIOPROP_HOST is MATLAB but MATLAB was not found")
  endif()
endif()
message(STATUS "MEX host: ${RADIOPROP_HOST_KIND}")

# The installed toolbox: the functions, their help files and the examples in
# one folder below the install prefix, for addpath.
set(RADIOPROP_INSTALL_DIR "radioprop" CACHE STRING
    "Folder below the install prefix for the functions, help files and examples")
# Every MEX function, built by the target radioprop_mex.
add_custom_target(radioprop_mex)

function(radioprop_add_mex name)
  cmake_parse_arguments(ARG "" "HELP" "SOURCES;LINK" ${ARGN})
  if(RADIOPROP_HOST_KIND STREQUAL "OCTAVE")
    # Octave resolves the extension API when it loads the module.
    add_library(${name} MODULE ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${OCTAVE_INCLUDE_DIR})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mex")
    target_link_libraries(${name} PRIVATE ${ARG_LINK} radioprop::host radioprop::options)
    # The cores' symbols stay each module's own, so that modules carrying the
    # same core (plasma, plasma_volume, hf_predict) load side by side.
    target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL")
  elseif(RADIOPROP_HOST_KIND STREQUAL "MATLAB")
    # MATLAB's own mex set-up: libmx and libmex, the separate-complex API.
    matlab_add_mex(NAME ${name} MODULE SRC ${ARG_SOURCES}
                   LINK_TO ${ARG_LINK} radioprop::host radioprop::options R2017b)
  else()
    return()
  endif()
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${RADIOPROP_MEX_DIR}")
  add_dependencies(radioprop_mex ${name})
  set_property(GLOBAL APPEND PROPERTY RADIOPROP_MEX_FUNCTIONS ${name})
  install(TARGETS ${name} LIBRARY DESTINATION "${RADIOPROP_INSTALL_DIR}")
  if(ARG_HELP)
    configure_file(${ARG_HELP} "${RADIOPROP_MEX_DIR}/${name}.m" COPYONLY)
    install(FILES ${ARG_HELP} DESTINATION "${RADIOPROP_INSTALL_DIR}" RENAME ${name}.m)
  endif()
endfunction()
