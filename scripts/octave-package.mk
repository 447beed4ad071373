# Octave package build: pkg install runs make here. The MEX functions are
# built with the project's own CMake build and put, with their help files,
# where pkg install takes them (the architecture folder of inst/).
SHELL := /bin/bash
OCTAVE ?= octave-cli
ARCH := $(shell $(OCTAVE) --no-gui --norc --quiet --eval \
  "printf('%s-%s', __octave_config_info__('canonical_host_type'), __octave_config_info__('api_version'))")

all:
	@test -n "$(ARCH)" || { echo "radioprop: cannot ask $(OCTAVE) for its architecture" >&2; exit 1; }
	. radioprop/scripts/jobs.sh && \
	  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake -S radioprop -B build \
	    -DCMAKE_BUILD_TYPE=Release -DRADIOPROP_HOST=OCTAVE \
	    -DRADIOPROP_BUILD_TESTS=OFF -DRADIOPROP_BUILD_BENCH=OFF && \
	  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build build -j "$$jobs" --target radioprop_mex
	mkdir -p "../inst/$(ARCH)"
	cp build/mex/*.mex build/mex/*.m "../inst/$(ARCH)/"

clean:
	rm -rf build

.PHONY: all clean
