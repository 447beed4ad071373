#!/usr/bin/env bash
# Runs Octave with the compiler's AddressSanitizer runtime preloaded, so that
# MEX functions built with the sanitizers can be loaded into it.
# Usage: octave-sanitized.sh CXX OCTAVE [octave arguments...]
set -eu
cxx=$1; octave=$2; shift 2
asan=$("$cxx" -print-file-name=libasan.so)
ubsan=$("$cxx" -print-file-name=libubsan.so)
export LD_PRELOAD="$asan $ubsan${LD_PRELOAD:+ $LD_PRELOAD}"
# Octave itself leaks at exit and installs its own signal handlers. A request
# the allocator cannot serve returns null (new throws bad_alloc), so that the
# out-of-memory errors of the MEX functions are reached as in a release build.
export ASAN_OPTIONS="detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1:allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
exec "$octave" "$@"
