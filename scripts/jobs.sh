# Sourced by the build scripts: sets jobs, the number of parallel build and
# test jobs, from RADIOPROP_JOBS when it is set, else the number of cores.
if [ -n "${RADIOPROP_JOBS+set}" ]; then
  case $RADIOPROP_JOBS in
    '' | *[!0-9]* | ???????*) jobs=0 ;;
    *) jobs=$((10#$RADIOPROP_JOBS)) ;;
  esac
  if [ "$jobs" -lt 1 ] || [ "$jobs" -gt 4096 ]; then
    echo "RADIOPROP_JOBS must be a positive integer (at most 4096), not '$RADIOPROP_JOBS'" >&2
    exit 2
  fi
else
  jobs=$(nproc)
fi
