#!/usr/bin/env bash
# Sets up a fresh machine, builds the plugin and runs its whole job on loopback: a stand-in
# Quorvane gateway, the stand-in SPIRE host starting the plugin, Configure, an intermediate CA
# minted from a fresh CSR and a JWT key published.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
# The plugin uses three operation areas of the client: only those are built.
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF \
  "-DQV_CLIENT_AREAS=auth;secrets;pki" >/dev/null
ninja -C build-demo quorvane-upstream-authority qv-demo
exec build-demo/testing/demo/qv-demo --plugin build-demo/server/upstream-authority/quorvane-upstream-authority
