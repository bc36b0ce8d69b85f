#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config ccache git ca-certificates \
  libssl-dev libcurl4-openssl-dev \
  nlohmann-json3-dev libsimdjson-dev libfmt-dev libpugixml-dev \
  libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc \
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev \
  clang libclang-rt-14-dev libfuzzer-14-dev \
  openssl postgresql
