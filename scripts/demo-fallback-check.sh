#!/usr/bin/env bash
# Checks what scripts/demo.sh does where a Go new enough for SPIRE is there but SPIRE's modules
# cannot be fetched (the module proxy cannot be reached): it must say why in one line and run
# the demo under the stand-in SPIRE host, rather than stop. It runs in a scratch copy of the
# scripts and of testing/spire's go.mod and go.sum, with Go's module cache a new, empty folder,
# GOPROXY a loopback port where nothing listens and GOFLAGS=-mod=mod (which would let Go fetch);
# the setup, the C++ build and qv-demo are stand-ins there, so it takes seconds. Nothing outside
# the scratch folder changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/spire-go.sh"
if ! spire_go; then
  echo "skipped: this check needs a Go new enough for SPIRE; $SPIRE_GO_WHY"
  exit 0
fi

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
copy="$scratch/repo"
mkdir -p "$copy/scripts" "$copy/testing/spire" "$scratch/bin" "$scratch/modcache" "$scratch/gocache"
cp "$root/scripts/demo.sh" "$root/scripts/spire.sh" "$root/scripts/spire-go.sh" "$copy/scripts/"
cp "$root/testing/spire/go.mod" "$root/testing/spire/go.sum" "$copy/testing/spire/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$copy/scripts/setup.sh"
# cmake and ninja: the folder the build would make, with a qv-demo that says how it was started.
printf '#!/usr/bin/env bash\nmkdir -p build-demo/testing/demo\n' >"$scratch/bin/cmake"
cat >"$scratch/bin/ninja" <<'EOF'
#!/usr/bin/env bash
printf '#!/usr/bin/env bash\necho "qv-demo $*"\n' >build-demo/testing/demo/qv-demo
chmod +x build-demo/testing/demo/qv-demo
EOF
chmod +x "$scratch/bin/cmake" "$scratch/bin/ninja"
# The Go found here comes first on PATH, as it would on a machine that has it installed.
go_dir=$(dirname "$SPIRE_GO")

if ! out=$(cd "$copy" && PATH="$scratch/bin:$go_dir:$PATH" GOMODCACHE="$scratch/modcache" GOCACHE="$scratch/gocache" \
  GOPROXY=http://127.0.0.1:1 GOFLAGS=-mod=mod GOTOOLCHAIN=local GONOSUMDB= GOPRIVATE= GONOPROXY= \
  bash scripts/demo.sh 2>&1); then
  echo "$out"
  echo "FAIL: scripts/demo.sh stopped where SPIRE could not be built" >&2
  exit 1
fi
echo "$out"
said=$(grep '^Under the stand-in SPIRE host' <<<"$out" || true)
case "$said" in
  "Under the stand-in SPIRE host, not a real SPIRE server: SPIRE could not be built: "?*) ;;
  *) echo "FAIL: scripts/demo.sh did not say in one line why SPIRE is not used" >&2; exit 1 ;;
esac
if [ "$(tail -n 1 <<<"$out")" != "qv-demo --plugin build-demo/server/upstream-authority/quorvane-upstream-authority" ]; then
  echo "FAIL: scripts/demo.sh did not run the demo under the stand-in SPIRE host" >&2
  exit 1
fi
if [ -e "$copy/build-spire/bin/spire-server" ]; then
  echo "FAIL: SPIRE was built: its modules were fetched after all" >&2
  exit 1
fi
echo "ok: without the module proxy the demo runs under the stand-in SPIRE host"
