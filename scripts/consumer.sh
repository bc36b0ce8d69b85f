#!/usr/bin/env bash
# Installs the client from a build, builds the example consumer (examples/consumer) against the
# installed package as a program outside this repository would, and has it log in to the
# stand-in gateway on loopback.
#
#   scripts/consumer.sh BUILD_DIR [extra compiler and linker flags]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
flags=${2:-}
prefix=$PWD/$build/install
rm -rf "$prefix" "$build/consumer"
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S examples/consumer -B "$build/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
ninja -C "$build/consumer" >/dev/null

out=$(mktemp)
"$build/testing/standin-gateway/standin-gateway" --access-id p-consumer --access-key consumer-key >"$out" &
gateway=$!
trap 'kill $gateway 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 100); do
  [ -s "$out" ] && break
  sleep 0.05
done
url=$(head -n1 "$out")
"$build/consumer/qv-consumer" "$url" p-consumer consumer-key
