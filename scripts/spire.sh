#!/usr/bin/env bash
# Builds the SPIRE server and agent that the tests, the demo and the benchmarks run the plugin
# under: the version pinned by testing/spire/go.mod (with its go.sum), into build-spire/bin.
# A build already there for the same go.sum and Go is reused. Prints the folder of the binaries.
#
#   scripts/spire.sh [--check]   # --check: only say whether Go is new enough (exit 0) or not (1)
#
# Needs Go at least as new as go.mod's "go" line: the first such of PATH's, /usr/local/go/bin's and
# a toolchain in Go's module cache, where scripts/setup.sh fetches one (scripts/spire-go.sh). Go's build
# and module caches (GOCACHE, GOMODCACHE) are used as they are, so a second cold build of the
# tree reuses what the first fetched and compiled.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mod="$root/testing/spire"
out="$root/build-spire"

. "$root/scripts/spire-go.sh"
if ! spire_go; then
  echo "$SPIRE_GO_WHY (scripts/setup.sh fetches one)" >&2
  exit 1
fi
go=$SPIRE_GO
[ "${1:-}" = "--check" ] && exit 0

# No symbol table or DWARF: the binaries are run, not debugged, and they link a good deal faster.
# Nor is DWARF compiled into the packages (the linker would drop it): a fifth less in Go's build
# cache and in its scratch folder, and a little less time.
ldflags="-s -w"
gcflags="all=-dwarf=false"
stamp="$("$go" env GOVERSION) $(sha256sum "$mod/go.sum" | cut -d' ' -f1) $ldflags $gcflags"
if [ -x "$out/bin/spire-server" ] && [ -x "$out/bin/spire-agent" ] && [ "$(cat "$out/stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "$out/bin"
  exit 0
fi
mkdir -p "$out/bin"
rm -f "$out/stamp"
# The module's tools, at the versions go.sum fixes; nothing is fetched beyond what go.sum names.
(cd "$mod" && GOFLAGS="-mod=readonly ${GOFLAGS:-}" "$go" build -gcflags="$gcflags" -ldflags="$ldflags" -o "$out/bin/" \
  github.com/spiffe/spire/cmd/spire-server github.com/spiffe/spire/cmd/spire-agent) >&2
echo "$stamp" >"$out/stamp"
echo "$out/bin"
