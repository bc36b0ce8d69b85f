#!/usr/bin/env bash
# Sets up a fresh machine (scripts/setup.sh, which also gets a Go new enough to build SPIRE),
# builds the plugin and runs SPIRE's own quickstart with it on loopback, against a stand-in
# Quorvane gateway: a SPIRE server with the plugin as its UpstreamAuthority (SPIRE is built by
# scripts/spire.sh; the first build takes minutes), a join token, an agent, a registration entry
# for a workload of this user, and the workload's X.509-SVID and JWT-SVID from the Workload API:
# the SVID's SPIFFE ID, its chain up to the root, that it verifies to the gateway's root, the
# JWT-SVID's key ID and that the key is in the gateway's secret, and where the logs are. It stops
# what it started however it ends. Where SPIRE cannot be built (no Go new enough for it can be
# had, or SPIRE's modules cannot be fetched: the module proxy cannot be reached), it says why in
# one line and the stand-in SPIRE host starts the plugin instead: Configure, an intermediate CA
# minted from a fresh CSR and a JWT key published.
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
  log=build-demo/spire-build.log
  if bin=$(bash scripts/spire.sh 2>"$log"); then
    exec build-demo/testing/demo/qv-demo --plugin "$PWD/$plugin" --spire "$bin" --dir "$PWD/build-demo/spire-demo"
  fi
  why="SPIRE could not be built: $(tail -n 1 "$log") (all of it in $log)"
fi
echo "Under the stand-in SPIRE host, not a real SPIRE server: $why"
exec build-demo/testing/demo/qv-demo --plugin "$plugin"
