#!/usr/bin/env bash
# Checks that scripts/setup.sh gets a Go for SPIRE on a machine that has none new enough, as a
# fresh Debian 12: in a mount namespace of its own, each Go new enough is hidden (an empty
# folder mounted over its GOROOT) and Go's module cache is a new, empty folder. There setup.sh
# runs, with Go's settings asking for no checksum check, then scripts/spire.sh --check must find
# a Go, the Go it picks must be the toolchain setup.sh fetched and checked against Go's checksum
# database, and that toolchain must run and be the version testing/spire/go.mod names,
# for this machine. Outside the namespace nothing changes but Debian's golang-1.19-go installed.
# Needs root (unshare, mount). Fetches about 70 MB from the Go module proxy.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${QV_SETUP_GO_CHECK_IN:-}" ]; then
  exec unshare --mount --propagation private env QV_SETUP_GO_CHECK_IN=1 bash "$0" "$@"
fi
. "$root/scripts/spire-go.sh"

scratch=$(mktemp -d)
# The module cache's files are read-only, as Go makes them.
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir "$scratch/empty" "$scratch/modcache"
export GOMODCACHE="$scratch/modcache"
unset GOROOT
hidden=" "
while spire_go; do
  case "$hidden" in *" $SPIRE_GO "*) echo "FAIL: $SPIRE_GO cannot be hidden" >&2; exit 1 ;; esac
  hidden+="$SPIRE_GO "
  goroot=$("$SPIRE_GO" env GOROOT)
  mount --bind "$scratch/empty" "$goroot"
  echo "hidden: $SPIRE_GO (an empty folder over $goroot)"
done
echo "without it: $SPIRE_GO_WHY"

# Settings that would let a module in unchecked: the toolchain, which is run, is checked anyway.
if ! GOSUMDB=off GONOSUMDB=golang.org GOPRIVATE=golang.org GOINSECURE=golang.org \
  bash "$root/scripts/setup.sh" >"$scratch/setup.log" 2>"$scratch/setup.err"; then
  tail -n 20 "$scratch/setup.log" "$scratch/setup.err"
  echo "FAIL: scripts/setup.sh failed" >&2
  exit 1
fi
said=$(tail -n 1 "$scratch/setup.err")
echo "setup.sh: $said"
if ! why=$(bash "$root/scripts/spire.sh" --check 2>&1); then
  echo "FAIL: scripts/spire.sh --check after setup.sh: $why" >&2
  exit 1
fi
spire_go
# Debian's names of these architectures are Go's.
arch=$(dpkg --print-architecture)
want_dir="$GOMODCACHE/golang.org/toolchain@v0.0.1-go$spire_go_need.linux-$arch"
if [ "$SPIRE_GO" != "$want_dir/bin/go" ]; then
  echo "FAIL: scripts/spire.sh would use $SPIRE_GO, not the toolchain fetched into $want_dir" >&2
  exit 1
fi
checked="$GOMODCACHE/cache/download/sumdb/sum.golang.org/lookup/golang.org/toolchain@v0.0.1-go$spire_go_need.linux-$arch"
if [ ! -f "$checked" ]; then
  echo "FAIL: the toolchain was not checked against Go's checksum database (no $checked)" >&2
  exit 1
fi
version=$("$SPIRE_GO" version 2>&1 || true)
echo "$SPIRE_GO version: $version"
want="go version go$spire_go_need linux/$arch"
if [ "$version" != "$want" ]; then
  echo "FAIL: the fetched toolchain says \"$version\", not \"$want\"" >&2
  exit 1
fi
case "$said" in
  *"fetched Go $spire_go_need"*"$want_dir"*) ;;
  *) echo "FAIL: setup.sh's line does not say what it fetched where: $said" >&2; exit 1 ;;
esac
echo "setup without a Go new enough: OK"
