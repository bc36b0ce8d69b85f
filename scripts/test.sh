#!/usr/bin/env bash
# Sets up the machine, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test on that build; then builds the concurrency tests with ThreadSanitizer and runs
# them. Any test failure or sanitizer report fails the run, and so does a compiler warning in the
# project's code in the sanitizer build and the fuzz build (-DQV_WERROR=ON).
#
# The builds use Debian's GCC (gcc, g++) with the flags named here, whatever CC, CXX, CFLAGS,
# CXXFLAGS, CPPFLAGS and LDFLAGS say; the fuzz targets Debian's Clang. The set-up and SPIRE's
# build reach Debian's packages and Go's modules through the environment's proxy, if it names
# one; the tests reach their own servers on loopback directly (those of proxies set their own).
set -euo pipefail
cd "$(dirname "$0")/.."
export CC=gcc CXX=g++
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
# The set-up, while the package manager is busy for a few seconds (scripts/setup-lock-check.sh).
bash scripts/setup-lock-check.sh
jobs=$(nproc)
. scripts/sanitizer-flags.sh

# A cold run writes about 9 GB: the four builds here, SPIRE's, and Go's caches. Where the disk
# has less, a build fails for want of space, so say how much there is, before and after.
free_gb() { df -Pk "$1" | awk 'NR == 2 { printf "%.1f", $4 / 1048576 }'; }
echo "== disk: $(free_gb .) GB free"
trap 'echo "== disk: $(free_gb .) GB free; the builds take $(du -sch build-asan build-tsan build-plain build-fuzz build-spire 2>/dev/null | tail -n1 | cut -f1)"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

# SPIRE (Go) for the tests under the real server, built at low priority while the C++ builds;
# reused when already built (scripts/spire.sh).
mkdir -p build-spire
nice -n 10 bash scripts/spire.sh >build-spire/build.log 2>&1 &
spire_build=$!
# Go for SPIRE on a machine without one new enough, as a fresh Debian 12: scripts/setup.sh where
# the machine's Go is hidden (scripts/setup-go-check.sh), beside the builds.
nice -n 10 bash scripts/setup-go-check.sh >build-spire/setup-go-check.log 2>&1 &
setup_go_check=$!
# Nothing after this point downloads: the proxy is for the registries, not for the tests.
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY grpc_proxy no_grpc_proxy

echo "== build (address,undefined)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_cxx_flags" \
  -DQV_SANITIZE=address,undefined -DQV_BUILD_BENCH=OFF -DQV_WERROR=ON >/dev/null
ninja -C build-asan -j"$jobs"
echo "== tests (address,undefined)"
# The suites named *Waits wait out a time-out of the product's own (up to a minute) and do little
# else: they run beside the others, at once, instead of holding their places in the queue.
ctest --test-dir build-asan --output-on-failure -j8 --timeout 300 -LE spire -R 'Waits\.' >build-asan/waits.log 2>&1 &
waits=$!
rc=0
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 300 -LE spire -E 'Waits\.' || rc=$?
wait "$waits" || rc=$?
cat build-asan/waits.log
[ "$rc" -eq 0 ]
echo "== setup without a Go new enough for SPIRE (scripts/setup-go-check.sh)"
setup_go_ok=0
wait "$setup_go_check" || setup_go_ok=$?
cat build-spire/setup-go-check.log
[ "$setup_go_ok" -eq 0 ]
echo "== the demo where SPIRE's modules cannot be fetched (scripts/demo-fallback-check.sh)"
bash scripts/demo-fallback-check.sh
echo "== the plugin under SPIRE servers and agents (address,undefined)"
started=$SECONDS
if ! wait "$spire_build"; then
  echo "SPIRE could not be built: its tests fail" >&2
  tail -n 20 build-spire/build.log >&2
fi
echo "SPIRE ready after $((SECONDS - started)) s more"
# Three times as many at once as there are processors: the tests under SPIRE spend most of their
# time waiting for servers, relays and read-backs, not computing (on two processors, more at once
# ends no sooner).
QV_REQUIRE_SPIRE=1 ctest --test-dir build-asan --output-on-failure -j"$((jobs * 3))" --timeout 300 -L spire
echo "SPIRE tests: $((SECONDS - started)) s"
echo "== the installed client, used by a program outside this build"
bash scripts/consumer.sh build-asan "-fsanitize=address,undefined"

echo "== build (thread): concurrency tests"
# The concurrency tests use the plugin's operation areas only: the others are not built.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$sanitizer_cxx_flags" \
  -DQV_SANITIZE=thread -DQV_BUILD_BENCH=OFF "-DQV_CLIENT_AREAS=auth;secrets;pki" >/dev/null
ninja -C build-tsan -j"$jobs" concurrency_tests
echo "== tests (thread)"
ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L concurrency --timeout 300 --no-tests=ignore

echo "== memory of large answers, and an answer larger than memory, without sanitizers (they keep freed"
echo "   memory aside, and end the process where an allocation fails)"
# The secrets area alone: the answers read are its records and the items' records it reaches.
cmake -S . -B build-plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g0" \
  -DQV_BUILD_BENCH=OFF -DQV_CLIENT_AREAS=secrets >/dev/null
ninja -C build-plain -j"$jobs" client_large_answers_test client_core_transport_test
build-plain/tests/client/client_large_answers_test
build-plain/tests/client_core/client_core_transport_test --gtest_filter=Transport.AnswerLargerThanMemoryIsAnError

echo "== fuzz targets (Clang, libFuzzer): each on its corpus for a bounded time"
bash scripts/fuzz.sh 20
