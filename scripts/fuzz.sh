#!/usr/bin/env bash
# Builds the fuzz targets with Clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each on its corpus (fuzz/corpus/<target>/) for a bounded
# time. New inputs the fuzzer finds go to a scratch folder, not into the committed corpus; an
# input that breaks a property is saved as build-fuzz/crash-* and fails the run, and a compiler
# warning in the project's code fails the build.
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]     (default: 20 seconds each, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
[ $# -gt 0 ] && shift
. scripts/sanitizer-flags.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_cxx_flags" -DQV_SANITIZE=address,undefined -DQV_FUZZ=ON -DQV_WERROR=ON \
  -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF "-DQV_CLIENT_AREAS=auth;secrets;pki" >/dev/null
ninja -C build-fuzz fuzz_targets
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for d in fuzz/corpus/*/; do targets+=("fuzz_$(basename "$d")"); done
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for t in "${targets[@]}"; do
  scratch=$(mktemp -d)
  echo "== $t ($seconds s)"
  build-fuzz/fuzz/"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "$scratch" "fuzz/corpus/${t#fuzz_}" 2>&1 | grep -E "^(#[0-9]+ +DONE|==|property|SUMMARY|stat::number_of_executed_units)" | tail -n 6
  status=${PIPESTATUS[0]}
  rm -rf "$scratch"
  [ "$status" -eq 0 ] || { echo "$t failed: see build-fuzz/crash-*" >&2; exit 1; }
done
