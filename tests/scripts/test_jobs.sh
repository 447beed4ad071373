#!/usr/bin/env bash
# RADIOPROP_JOBS: a positive integer is the job count, unset is every core,
# anything else stops with a message naming the variable.
# Usage: test_jobs.sh path/to/jobs.sh
set -u
jobs_sh=$1
failed=0
check() {  # value (or "unset"), expected job count (or "error")
  local got
  if [ "$1" = unset ]; then
    got=$(unset RADIOPROP_JOBS; . "$jobs_sh" 2>&1 && echo "$jobs")
  else
    got=$(RADIOPROP_JOBS=$1; . "$jobs_sh" 2>&1 && echo "$jobs")
  fi
  local rc=$?
  if [ "$2" = error ]; then
    if [ $rc -eq 0 ] || [[ $got != *"RADIOPROP_JOBS must be a positive integer"* ]]; then
      echo "RADIOPROP_JOBS='$1': expected an error naming the variable, got '$got' (status $rc)"; failed=1
    fi
  elif [ $rc -ne 0 ] || [ "$got" != "$2" ]; then
    echo "RADIOPROP_JOBS='$1': expected $2 jobs, got '$got' (status $rc)"; failed=1
  fi
}
check unset "$(nproc)"
check 1 1
check 6 6
check 08 8
check 4096 4096
for bad in "" 0 00 -2 +3 1.5 abc "2 3" 4097 99999999999999999999 '$(echo 5)'; do
  check "$bad" error
done
exit $failed
