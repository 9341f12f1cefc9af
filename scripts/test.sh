#!/usr/bin/env bash
# Installs what is missing, builds Marlow 2 with AddressSanitizer and
# UndefinedBehaviorSanitizer, builds the benchmarks (so that none can rot; they are run by hand)
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DMARLOW2_SANITIZE=ON -DMARLOW2_BENCH=ON
cmake --build build-test -j "$(nproc)"
ctest --test-dir build-test --output-on-failure -j "$(nproc)" "$@"
