#!/usr/bin/env bash
# Installs what the project needs on a Debian machine, if it is missing.
# Idempotent: a machine that has everything is left alone.
set -euo pipefail
packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          octave octave-dev gnuplot-nox fonts-dejavu-core
          python3 python3-dev python3-numpy pybind11-dev python3-pybind11
          python3-dask python3-distributed python3-xarray python3-pytest python3-matplotlib
          python3-setuptools python3-wheel python3-pip python3-venv mypy python3-sphinx
          python3-tqdm python3-pyproj udunits-bin)
missing=()
for p in "${packages[@]}"; do
  # Any installed gnuplot (qt, x11 or nox build) can print PNGs headless;
  # installing gnuplot-nox over another build would replace it.
  if [ "$p" = gnuplot-nox ] && command -v gnuplot >/dev/null 2>&1; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q "${missing[@]}"
fi
