#!/usr/bin/env bash
# Builds the fuzz targets with Clang (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each on its corpus (fuzz/corpus/<target>/) for a bounded
# time. New inputs the fuzzer finds go to a scratch folder, not into the committed corpus; an
# input that breaks a property is saved as build-fuzz/crash-* and fails the run, and a compiler
# warning in the project's code fails the build. A failing target's report (the sanitizer's or
# the property's, with its stack symbolized) and the input that broke it are printed, since
# build-fuzz/ may go with the machine (CI's does).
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
# A report's stack gets function names and file:line from llvm-symbolizer (Debian's llvm-<version>,
# which the set-up installs): Clang's own version first, named to the runtime, which otherwise
# looks only where Debian's build of it says (/usr/bin/llvm-symbolizer-<version>).
clang_major=$(clang -dumpversion | cut -d. -f1)
symbolizer=$(command -v "llvm-symbolizer-$clang_major" "/usr/lib/llvm-$clang_major/bin/llvm-symbolizer" llvm-symbolizer |
  head -n 1 || true)
if [ -n "$symbolizer" ]; then
  export ASAN_SYMBOLIZER_PATH=$symbolizer UBSAN_SYMBOLIZER_PATH=$symbolizer
else
  echo "fuzz.sh: no llvm-symbolizer (Debian's llvm-$clang_major): a failing target's stack has addresses only" >&2
fi
# One target after another on each processor: a fuzzer runs on one thread, so as many run at
# once as there are processors, each for its whole time.
run_one() {
  local t=$1 log=$2 scratch status=0
  scratch=$(mktemp -d)
  build-fuzz/fuzz/"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "$scratch" "fuzz/corpus/${t#fuzz_}" >"$log" 2>&1 || status=$?
  rm -rf "$scratch"
  echo "$status" >"$log.status"
}
# What a failing target's log ($1) says, bounded: its report from the first line of the fault
# (a property's message, a sanitizer's or libFuzzer's ERROR line, a runtime error) to the
# report's SUMMARY line, at most 200 lines of 2000 characters (a log without one: its last 40
# lines); then the input libFuzzer saved: its Base64 line where libFuzzer printed one (it does
# up to 256 bytes), else its first 4096 bytes in base64, with its size. libFuzzer prints a
# Base64 line after every input it saves, a slow one's too: the one after the last saved is the
# input's.
print_failure() {
  local log=$1 start artifact base64_line size
  start=$(grep -n -m 1 -E '^property failed: |^==[0-9]+== ?ERROR: |: runtime error: ' "$log" | cut -d: -f1 || true)
  if [ -z "$start" ]; then
    start=$(wc -l <"$log")
    start=$((start > 40 ? start - 39 : 1))
  fi
  awk -v start="$start" 'NR < start { next } { print substr($0, 1, 2000) } /^SUMMARY: / { exit }
    NR - start == 199 { print "[the report goes on]"; exit }' "$log"
  artifact=$(sed -n 's/^.*; Test unit written to //p' "$log" | tail -n 1)
  base64_line=$(awk '/; Test unit written to / { saved = 1; b = ""; next } saved && /^Base64: / { b = $0 } { saved = 0 }
    END { print b }' "$log")
  if [ -z "$artifact" ] || [ ! -f "$artifact" ]; then
    echo "the input: none saved"
  elif [ -n "$base64_line" ]; then
    echo "the input: $artifact ($(stat -c %s "$artifact") bytes), $base64_line"
  else
    size=$(stat -c %s "$artifact")
    if [ "$size" -le 4096 ]; then
      echo "the input: $artifact ($size bytes), in base64:"
    else
      echo "the input: $artifact ($size bytes), its first 4096 bytes in base64:"
    fi
    head -c 4096 "$artifact" | base64
  fi
}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
jobs=$(nproc)
pids=()
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait "${pids[0]}"
    pids=("${pids[@]:1}")
  fi
  run_one "$t" "$logs/$i" &
  pids+=("$!")
done
for p in "${pids[@]}"; do wait "$p"; done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  echo "== $t ($seconds s)"
  status=$(cat "$logs/$i.status" 2>/dev/null || echo 1)
  if [ "$status" -eq 0 ]; then
    grep -E "^(#[0-9]+[[:space:]]+DONE|==|property|SUMMARY|stat::number_of_executed_units)" "$logs/$i" | tail -n 6 || true
  else
    {
      echo "$t failed (exit status $status):"
      print_failure "$logs/$i"
    } >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ]
