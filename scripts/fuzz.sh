#!/usr/bin/env bash
# Builds a libFuzzer target with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs it for a while on its corpus. The targets are listed in tests/fuzz/CMakeLists.txt;
# the test run feeds each its corpus once (the tests fuzz_<name>_corpus).
#   scripts/fuzz.sh [target] [seconds]     e.g. scripts/fuzz.sh fuzz_playlistfile 300
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-fuzz_playlistfile}"
seconds="${2:-180}"
corpus="tests/fuzz/corpus/${target#fuzz_}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    -DMARLOW2_FUZZ=ON -DMARLOW2_TESTS=OFF -DMARLOW2_BENCH=OFF -DMARLOW2_TOOLS=OFF > /dev/null
cmake --build build-fuzz -j "$(nproc)" --target "$target"
# New inputs gather in build-fuzz/corpus/<target>; a crashing input lands in build-fuzz/artifacts.
work="build-fuzz/corpus/$target"
mkdir -p "$work" build-fuzz/artifacts
ASAN_OPTIONS=detect_leaks=0 "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/ "$work" "$corpus"
