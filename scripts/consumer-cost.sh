#!/usr/bin/env bash
# Include cost of the installed client, as a program outside this repository pays it: compiles
# three units against the installed package, one after the other, with GCC at -O2, and prints
# each one's CPU-seconds (user + system) and peak memory:
#   whole  includes the whole client (quorvane/quorvane.hpp) and makes one call;
#   auth   includes one operation area (quorvane/operations/auth.hpp) and makes one call;
#   json   includes only <nlohmann/json.hpp>: the floor the others are compared with.
# The compile commands are those CMake makes for a project that finds the package and links
# Quorvane::Client. A figure, not a test: run it on a quiet machine. Each unit is compiled RUNS
# times (default 5), the three in turn, and its least time is printed (what the machine's other
# work added least to), with the ratio of auth to json.
#
#   scripts/consumer-cost.sh [--runs RUNS] PREFIX           an installed client (cmake --install <build> --prefix PREFIX)
#   scripts/consumer-cost.sh [--runs RUNS] --build BUILD    installs BUILD into a scratch prefix first
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
if [ "${1:-}" = --runs ]; then runs=$2; shift 2; fi
case ${1:-} in
  --build) [ $# -eq 2 ] || { echo "usage: $0 [--runs RUNS] PREFIX | [--runs RUNS] --build BUILD" >&2; exit 2; }
           prefix=$PWD/$2/cost-install
           rm -rf "$prefix"
           cmake --install "$2" --prefix "$prefix" >/dev/null ;;
  ""|-*) echo "usage: $0 [--runs RUNS] PREFIX | [--runs RUNS] --build BUILD" >&2; exit 2 ;;
  *) prefix=$(cd "$1" && pwd) ;;
esac
# An install made before the client had its own include root spells its headers client/...
root=quorvane
[ -d "$prefix/include/quorvane" ] || root=client
cxx=$(command -v g++-12 || command -v g++)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(include_cost LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(QuorvaneClient REQUIRED)
add_library(units OBJECT whole.cpp auth.cpp json.cpp)
target_link_libraries(units PRIVATE Quorvane::Client)
CMAKE
for unit in whole auth; do
  header=$root/quorvane.hpp
  [ $unit = auth ] && header=$root/operations/auth.hpp
  cat >"$work/$unit.cpp" <<CPP
#include "$header"

// One call: a login.
qv::Err Login(quorvane::APIClient& client) {
  quorvane::Auth login;
  login.SetAccessId("p-xxxxxxxx");
  return client.V2Api->Auth(qv::Context::Background()).Body(login).Execute().err;
}
CPP
done
echo '#include <nlohmann/json.hpp>' >"$work/json.cpp"

cmake -S "$work" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS=-O2 -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
echo "include cost against $prefix ($($cxx -dumpfullversion), -O2, one unit at a time, least of $runs):"
declare -A best mem
for run in $(seq "$runs"); do
  for unit in whole auth json; do
    obj=CMakeFiles/units.dir/$unit.cpp.o
    cmd=$(ninja -C "$work/build" -t commands "$obj" | tail -n1)
    (cd "$work/build" && /usr/bin/time -f "%U %S %M" -o "$work/$unit.time" bash -c "$cmd")
    read -r user sys kib <"$work/$unit.time"
    t=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "${best[$unit]:-}" ] || awk -v a="$t" -v b="${best[$unit]}" 'BEGIN { exit !(a < b) }'; then best[$unit]=$t; fi
    mem[$unit]=$kib
  done
done
printf '%-6s %12s %14s\n' unit CPU-seconds "peak memory"
for unit in whole auth json; do
  awk -v u="$unit" -v c="${best[$unit]}" -v k="${mem[$unit]}" 'BEGIN { printf "%-6s %12.2f %11.0f MB\n", u, c, k / 1024 }'
done
awk -v a="${best[auth]}" -v j="${best[json]}" -v w="${best[whole]}" \
  'BEGIN { printf "auth / json %.2f, whole / json %.2f\n", a / j, w / j }'
