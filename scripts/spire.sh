#!/usr/bin/env bash
# Builds the SPIRE server and agent that the tests, the demo and the benchmarks run the plugin
# under: the version pinned by testing/spire/go.mod (with its go.sum), into build-spire/bin.
# A build already there for the same go.sum and Go is reused. Prints the folder of the binaries.
#
#   scripts/spire.sh [--check]   # --check: only say whether Go is new enough (exit 0) or not (1)
#
# Needs Go at least as new as go.mod's "go" line (from PATH, else /usr/local/go/bin). Go's build
# and module caches (GOCACHE, GOMODCACHE) are used as they are, so a second cold build of the
# tree reuses what the first fetched and compiled.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mod="$root/testing/spire"
out="$root/build-spire"

go=$(command -v go || true)
[ -z "$go" ] && [ -x /usr/local/go/bin/go ] && go=/usr/local/go/bin/go
need=$(sed -n 's/^go \([0-9.]*\)$/\1/p' "$mod/go.mod")
have=""
[ -n "$go" ] && have=$("$go" env GOVERSION 2>/dev/null | sed 's/^go//')
# Version order, dotted numbers: "1.25.3" <= "1.26.0".
newer_or_equal() { [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n1)" = "$2" ]; }
if [ -z "$have" ] || ! newer_or_equal "$have" "$need"; then
  if [ -n "$have" ]; then found="found Go $have ($go)"; else found="no Go found (PATH, /usr/local/go/bin)"; fi
  echo "SPIRE needs Go $need or newer to build; $found" >&2
  exit 1
fi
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
