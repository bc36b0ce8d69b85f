#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the plugin's whole job on loopback:
# the stand-in gateway, the stand-in host starting the plugin, Configure, a minted
# intermediate CA and a published JWT key.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build
if [ -x build/testing/demo/qv-demo ]; then
  exec build/testing/demo/qv-demo --plugin build/server/upstream-authority/quorvane-upstream-authority
fi
echo "Built everything; the plugin's end-to-end run is not available in this build yet."
