#!/usr/bin/env bash
# Cold-build cost: configures a fresh build, compiles it with ccache off, and prints the
# CPU-seconds of every unit of the client library and of the generic operation test, the
# totals, and a projection to the client's full size from the per-record and per-operation
# costs measured.
#
#   scripts/build-cost.sh [--config release|asan|tsan] [--jobs N] [--dir DIR] [--target T]
#
# release: -O3, as a user builds; asan and tsan: the flags of CI's two builds (scripts/test.sh).
# Compiles run side by side when --jobs is above 1; CPU-seconds include what sharing the
# machine costs, so compare figures taken with the same --jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sanitizer-flags.sh
config=release
jobs=$(nproc)
dir=""
target=""
while [ $# -gt 0 ]; do
  case $1 in
    --config) config=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --target) target=$2; shift 2 ;;
    *) echo "usage: $0 [--config release|asan|tsan] [--jobs N] [--dir DIR] [--target T]" >&2; exit 2 ;;
  esac
done
dir=${dir:-build-cost-$config}
case $config in
  release) flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$sanitizer_cxx_flags" -DQV_SANITIZE=address,undefined -DQV_BUILD_BENCH=OFF) ;;
  tsan) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$sanitizer_cxx_flags" -DQV_SANITIZE=thread -DQV_BUILD_BENCH=OFF)
        target=${target:-concurrency_tests} ;;
  *) echo "unknown config $config" >&2; exit 2 ;;
esac

rm -rf "$dir"
case $dir in /*) ;; *) dir=$PWD/$dir ;; esac
log=$dir/cost.log
launcher=$PWD/scripts/cost-launcher.sh
cmake -S . -B "$dir" -G Ninja "${flags[@]}" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
  -DCMAKE_C_COMPILER_LAUNCHER="$launcher" >/dev/null
: >"$log"
start=$(date +%s)
QV_COST_LOG=$log CCACHE_DISABLE=1 ninja -C "$dir" -j"$jobs" $target >/dev/null
wall=$(( $(date +%s) - start ))

records=$(cat "$dir"/client/gen/records_*.cpp | grep -c "^QV_RECORD_DEFINE(")
operations=$(cat client/operations/*.def | grep -c '^ *X(')
awk -F'\t' -v records="$records" -v operations="$operations" -v wall="$wall" -v jobs="$jobs" '
  function unit(o) { sub(/.*qv_client\.dir\//, "", o); sub(/\.o$/, "", o); return o }
  { total += $1 }
  $2 ~ /qv_client\.dir\/gen\/records_/ { rec += $1; nrec++; lines[++n] = sprintf("%8.2f  %s", $1, unit($2)); next }
  $2 ~ /qv_client\.dir\/operations\// { ops += $1; nops++; lines[++n] = sprintf("%8.2f  %s", $1, unit($2)); next }
  $2 ~ /qv_client\.dir\// { core += $1; lines[++n] = sprintf("%8.2f  %s", $1, unit($2)); next }
  $2 ~ /client_operations_test\.dir\// { gen += $1 }
  END {
    print "CPU-seconds of the client units (cold, ccache off):"
    for (i = 1; i <= n; i++) print lines[i] | "sort -rn"
    close("sort -rn")
    printf "\n%8.2f  record units (%d units, %d records: %.3f per record)\n", rec, nrec, records, rec / records
    printf "%8.2f  operation units (%d units, %d operations: %.3f per operation)\n", ops, nops, operations, ops / operations
    printf "%8.2f  client core\n", core
    printf "%8.2f  generic operation test (%.3f per operation)\n", gen, gen / operations
    printf "%8.2f  whole build (%d s wall with %d jobs)\n", total, wall, jobs
    printf "\nAt 1078 records and 571 operations, at these rates: records %.0f, operations %.0f, generic test %.0f CPU-seconds\n",
      rec / records * 1078, ops / operations * 571, gen / operations * 571
  }' "$log"
