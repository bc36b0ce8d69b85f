#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need, and a Go new enough
# to build SPIRE (scripts/spire.sh). Safe to run again: apt-get skips what is already there, and
# a Go already there is used as it is. llvm-14 brings llvm-symbolizer, with which Clang's
# sanitizers name the functions and lines of a fuzz target's stack (scripts/fuzz.sh).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
# The package manager may be busy (a boot-time update, another install): wait for it, 10 minutes
# at most.
. "$(dirname "$0")/apt-wait.sh"
apt_lock_wait=600
apt_get_waiting "$apt_lock_wait" update
apt_get_waiting "$apt_lock_wait" install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config ccache git ca-certificates \
  libssl-dev libcurl4-openssl-dev \
  nlohmann-json3-dev libsimdjson-dev libfmt-dev libpugixml-dev \
  libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc \
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev \
  clang libclang-rt-14-dev libfuzzer-14-dev llvm-14 \
  openssl postgresql time

# Go for SPIRE. Debian 12's own Go (1.19) is too old to build it, but a Go toolchain is itself a
# module on the Go module proxy (golang.org/toolchain, version v0.0.1-go<version>.<os>-<arch>):
# Debian's Go fetches the one of the version testing/spire/go.mod needs, checked against Go's
# checksum database like any module, into Go's module cache, where scripts/spire.sh finds it.
# Its files come without their run bits, which a newer Go sets itself when it switches to a
# toolchain; here they are set the same way. One line on standard error says what was done.
. "$(dirname "$0")/spire-go.sh"
if spire_go; then
  echo "Go for SPIRE: $("$SPIRE_GO" env GOVERSION), already there ($SPIRE_GO)" >&2
  exit 0
fi
if ! apt_get_waiting "$apt_lock_wait" install -y --no-install-recommends golang-1.19-go; then
  echo "Go for SPIRE: none (Debian's golang-1.19-go could not be installed); $SPIRE_GO_WHY" >&2
  exit 0
fi
debian_go=/usr/lib/go-1.19/bin/go
debian_version=$("$debian_go" env GOVERSION | sed 's/^go//')
module="golang.org/toolchain@v0.0.1-go$spire_go_need.$("$debian_go" env GOOS)-$("$debian_go" env GOARCH)"
# From the module proxy only: "direct" (the module's origin) and "off" are dropped from the list.
# Where none is left, or the proxy cannot be reached, there is no Go for SPIRE: the line says why,
# and the demo runs under the stand-in host.
proxy=$("$debian_go" env GOPROXY | tr ',|' '\n\n' | grep -vx -e direct -e off -e '' | paste -sd, - || true)
# The toolchain is run, so it is always checked against a checksum database: this user's, or
# Go's own when checking is turned off (GOSUMDB=off), and no pattern of GONOSUMDB, GOPRIVATE,
# GONOPROXY or GOINSECURE exempts it (Go's settings file, which could set them again, is not read).
sumdb=$("$debian_go" env GOSUMDB)
case "$sumdb" in "" | off) sumdb=sum.golang.org ;; esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fetched=""
if [ -n "$proxy" ]; then
  # Outside any module (an empty folder), with only the proxy and the module cache of this user.
  (cd "$scratch" && GOENV=off GO111MODULE=on GOFLAGS= GOPROXY="$proxy" GOSUMDB="$sumdb" GONOSUMDB= GOPRIVATE= \
    GONOPROXY= GOINSECURE= GOMODCACHE="$(spire_go_modcache)" \
    "$debian_go" mod download -json "$module" >"$scratch/download.json" 2>"$scratch/download.err") || true
  fetched=$(sed -n 's/^\t"Dir": "\(.*\)",\{0,1\}$/\1/p' "$scratch/download.json")
fi
if [ -z "$fetched" ] || [ ! -f "$fetched/bin/go" ]; then
  why=$(sed -n 's/^\t"Error": "\(.*\)",\{0,1\}$/\1/p' "$scratch/download.json" 2>/dev/null; cat "$scratch/download.err" 2>/dev/null || true)
  [ -n "$proxy" ] || why="no Go module proxy in GOPROXY ($("$debian_go" env GOPROXY))"
  echo "Go for SPIRE: none; Debian's Go $debian_version could not fetch $module: $(echo "$why" | tr '\n' ' ')" >&2
  exit 0
fi
# The tools the go command runs first, then gofmt, then the rest of bin/ with go itself, as Go's
# own toolchain switch does it (a go command racing this one never finds bin/go runnable before
# its tools).
find "$fetched/pkg/tool" -type f -exec chmod a+x {} +
chmod a+x "$fetched/bin/gofmt"
chmod a+x "$fetched/bin/"*
if ! spire_go; then
  echo "Go for SPIRE: none; $module was fetched into $fetched but does not run here; $SPIRE_GO_WHY" >&2
  exit 0
fi
echo "Go for SPIRE: Debian's Go $debian_version fetched Go $spire_go_need ($module) from the Go module proxy into $fetched" >&2
