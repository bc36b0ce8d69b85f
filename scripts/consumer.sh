#!/usr/bin/env bash
# Installs the client from a build, checks that the install holds one include root (quorvane/)
# whose headers need nothing from the source tree, builds the example consumer
# (examples/consumer) against the installed package as a program outside this repository would,
# checking that its build reads no file of the source tree, has it log in to the stand-in
# gateway on loopback, and prints what including the installed client costs a unit
# (scripts/consumer-cost.sh, one compile each: a rough figure, not a test).
#
#   scripts/consumer.sh BUILD_DIR [extra compiler and linker flags]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
flags=${2:-}
prefix=$PWD/$build/install
rm -rf "$prefix" "$build/consumer"
cmake --install "$build" --prefix "$prefix" >/dev/null
inc=$prefix/include
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Nothing of the source tree may be reached: every path a compile read (the dependencies it
# wrote) is the example's own, in the install, or outside this repository (the system's).
from_tree() {
  tr ' \\' '\n\n' | sed -n 's/^[[:space:]]*//; /^\//p' | while read -r path; do
    case $path in "$prefix"/* | "$PWD"/examples/consumer/*) ;; "$PWD"/*) echo "$path" ;; esac
  done | sort -u
}

# One include root, named after the client, and every include of every installed header is
# found with only the install and the system's headers on the include path.
roots=$(ls "$inc")
if [ "$roots" != quorvane ]; then
  echo "consumer: the install's include/ holds $(echo $roots), not only quorvane/" >&2
  exit 1
fi
(cd "$inc" && find quorvane -name '*.hpp' | sort | sed 's/.*/#include "&"/') >"$scratch/every_header.cpp"
c++ -std=c++20 -M -I"$inc" "$scratch/every_header.cpp" >"$scratch/every_header.d"
leaks=$(from_tree <"$scratch/every_header.d")
if [ -n "$leaks" ]; then
  echo "consumer: the installed headers reach the source tree:" >&2
  echo "$leaks" >&2
  exit 1
fi

# The example program, built as a project outside this repository: the package is found in the
# install only.
cmake -S examples/consumer -B "$build/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
ninja -C "$build/consumer" >/dev/null
leaks=$(ninja -C "$build/consumer" -t deps | from_tree)
if [ -n "$leaks" ]; then
  echo "consumer: the example's build reached the source tree:" >&2
  echo "$leaks" >&2
  exit 1
fi

out=$(mktemp)
"$build/testing/standin-gateway/standin-gateway" --access-id p-consumer --access-key consumer-key >"$out" &
gateway=$!
trap 'kill $gateway 2>/dev/null || true; rm -rf "$out" "$scratch"' EXIT
for _ in $(seq 100); do
  [ -s "$out" ] && break
  sleep 0.05
done
url=$(head -n1 "$out")
"$build/consumer/qv-consumer" "$url" p-consumer consumer-key
bash scripts/consumer-cost.sh --runs 1 "$prefix"
