# Finds a Go new enough to build SPIRE: at least testing/spire/go.mod's "go" line. Sourced by
# scripts/setup.sh and scripts/spire.sh; nothing here installs or fetches.
#
#   spire_go_need        the version go.mod asks for ("1.25.3")
#   spire_go             sets SPIRE_GO to the first Go at least that new of: go on PATH,
#                        /usr/local/go/bin/go, a Go toolchain in Go's module cache (as
#                        scripts/setup.sh leaves it, or a newer Go's toolchain switch; newest
#                        first). Without one it fails, with SPIRE_GO_WHY saying what it found.
#   spire_go_modcache    Go's module cache ($GOMODCACHE, else the first entry of $GOPATH, else
#                        ~/go, then /pkg/mod), as a Go would choose it

spire_go_need=$(sed -n 's/^go \([0-9.]*\)$/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../testing/spire/go.mod")

spire_go_modcache() {
  if [ -n "${GOMODCACHE:-}" ]; then
    echo "$GOMODCACHE"
  else
    local gopath=${GOPATH:-$HOME/go}
    echo "${gopath%%:*}/pkg/mod"
  fi
}

# Dotted versions in order: "1.25.3" <= "1.26.0".
spire_go_newer_or_equal() { [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n1)" = "$2" ]; }

spire_go() {
  SPIRE_GO= SPIRE_GO_WHY=
  local candidates=() found=() g have
  g=$(command -v go || true)
  [ -n "$g" ] && candidates+=("$g")
  candidates+=(/usr/local/go/bin/go)
  # Toolchain modules are named golang.org/toolchain@v0.0.1-go<version>.<os>-<arch>.
  while IFS= read -r g; do candidates+=("$g"); done < <(
    ls -d "$(spire_go_modcache)"/golang.org/toolchain@v0.0.1-go*/bin/go 2>/dev/null | sort -rV)
  for g in "${candidates[@]}"; do
    [ -x "$g" ] || continue
    have=$("$g" env GOVERSION 2>/dev/null | sed -n 's/^go\([0-9][0-9.]*\).*/\1/p')
    [ -n "$have" ] || continue
    if spire_go_newer_or_equal "$have" "$spire_go_need"; then
      SPIRE_GO=$g
      return 0
    fi
    found+=("Go $have ($g)")
  done
  if [ ${#found[@]} -gt 0 ]; then
    SPIRE_GO_WHY="found only $(IFS=,; echo "${found[*]}" | sed 's/,/, /g')"
  else
    SPIRE_GO_WHY="no Go found (PATH, /usr/local/go/bin, $(spire_go_modcache)/golang.org/toolchain@*)"
  fi
  SPIRE_GO_WHY="SPIRE needs Go $spire_go_need or newer to build; $SPIRE_GO_WHY"
  return 1
}
