#!/usr/bin/env bash
# Sets up a fresh machine, builds the plugin and runs it on loopback against a stand-in Quorvane
# gateway. With Go new enough to build SPIRE (scripts/spire.sh; the first build takes minutes),
# the plugin runs as the UpstreamAuthority of a real SPIRE server: the server's health, an SVID's
# chain up to the gateway's root, the JWT keys in the gateway's secret and where the logs are.
# Otherwise the stand-in SPIRE host starts the plugin: Configure, an intermediate CA minted from a
# fresh CSR and a JWT key published.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null
# The plugin uses three operation areas of the client: only those are built.
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF \
  "-DQV_CLIENT_AREAS=auth;secrets;pki" >/dev/null
ninja -C build-demo quorvane-upstream-authority qv-demo
plugin=build-demo/server/upstream-authority/quorvane-upstream-authority
if why=$(bash scripts/spire.sh --check 2>&1); then
  echo "== building SPIRE (once; reused afterwards)"
  bin=$(bash scripts/spire.sh)
  exec build-demo/testing/demo/qv-demo --plugin "$PWD/$plugin" --spire "$bin" --dir "$PWD/build-demo/spire-demo"
fi
echo "Under the stand-in SPIRE host, not a real SPIRE server: $why"
exec build-demo/testing/demo/qv-demo --plugin "$plugin"
