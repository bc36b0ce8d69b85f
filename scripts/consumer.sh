#!/usr/bin/env bash
# Installs the client from a build, checks that the install holds one include root (quorvane/)
# whose headers need nothing from the source tree, builds the example programs (examples/)
# against the installed package as a program outside this repository would, checking that
# their build reads no file of the source tree, runs them against the stand-in gateway on
# loopback (a login; the first-day tour; the error reader, against the gateway and against
# answers no gateway gives: HTML pages, an empty 502, an answer that does not decode, a port
# that refuses), and prints what including the installed client costs a unit
# (scripts/consumer-cost.sh, one compile each: a rough figure, not a test).
#
#   scripts/consumer.sh BUILD_DIR [extra compiler and linker flags]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
flags=${2:-}
prefix=$PWD/$build/install
rm -rf "$prefix" "$build/consumer"
cmake --install "$build" --prefix "$prefix" >/dev/null
inc=$prefix/include
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Nothing of the source tree may be reached: every path a compile read (the dependencies it
# wrote) is the example's own, in the install, or outside this repository (the system's).
from_tree() {
  tr ' \\' '\n\n' | sed -n 's/^[[:space:]]*//; /^\//p' | while read -r path; do
    case $path in "$prefix"/* | "$PWD"/examples/*) ;; "$PWD"/*) echo "$path" ;; esac
  done | sort -u
}

# One include root, named after the client, and every include of every installed header is
# found with only the install and the system's headers on the include path.
roots=$(ls "$inc")
if [ "$roots" != quorvane ]; then
  echo "consumer: the install's include/ holds $(echo $roots), not only quorvane/" >&2
  exit 1
fi
(cd "$inc" && find quorvane -name '*.hpp' | sort | sed 's/.*/#include "&"/') >"$scratch/every_header.cpp"
c++ -std=c++20 -M -I"$inc" "$scratch/every_header.cpp" >"$scratch/every_header.d"
leaks=$(from_tree <"$scratch/every_header.d")
if [ -n "$leaks" ]; then
  echo "consumer: the installed headers reach the source tree:" >&2
  echo "$leaks" >&2
  exit 1
fi

# The example programs, built as a project outside this repository: the package is found in the
# install only.
cmake -S examples -B "$build/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
ninja -C "$build/consumer" >/dev/null
leaks=$(ninja -C "$build/consumer" -t deps | from_tree)
if [ -n "$leaks" ]; then
  echo "consumer: the examples' build reached the source tree:" >&2
  echo "$leaks" >&2
  exit 1
fi

out=$(mktemp)
"$build/testing/standin-gateway/standin-gateway" --access-id p-consumer --access-key consumer-key \
  --pki-issuer consumer-issuer --odd-answers >"$out" &
gateway=$!
trap 'kill $gateway 2>/dev/null || true; rm -rf "$out" "$scratch"' EXIT
for _ in $(seq 100); do
  [ -s "$out" ] && break
  sleep 0.05
done
url=$(head -n1 "$out")
"$build/consumer/qv-consumer" "$url" p-consumer consumer-key
"$build/consumer/qv-tour" "$url" p-consumer consumer-key

# One line for each login; each must say what answered, and nothing may crash.
errors=$("$build/consumer/qv-errors" p-consumer wrong-key "$url" "$url/html-502" "$url/empty-502" "$url/html-200" \
  "$url/undecodable-200" "http://127.0.0.1:1")
echo "$errors"
expect_line() {
  line=$(echo "$errors" | sed -n "$1p")
  case $line in
    *"$2"*) ;;
    *) echo "consumer: qv-errors said for login $1 \"$line\", not \"...$2...\"" >&2; exit 1 ;;
  esac
}
expect_line 1 '401 Unauthorized; the service says "access denied: wrong access id or access key"'
expect_line 2 '502 Bad Gateway; undefined response type; the body: <html><head><title>502 Bad Gateway'
expect_line 3 '502 Bad Gateway; no body'
expect_line 4 '200 OK; undefined response type; the body: <html><body>sign in first</body></html>'
expect_line 5 '200 OK; json: cannot unmarshal array into field AuthOutput.token'
expect_line 6 'no answer: Post "http://127.0.0.1:1/auth": '
bash scripts/consumer-cost.sh --runs 1 "$prefix"
