#!/usr/bin/env bash
# Installs what is missing, builds Marlow 2 and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARLOW2_TESTS=OFF -DMARLOW2_BENCH=OFF -DMARLOW2_TOOLS=OFF
cmake --build build -j "$(nproc)"
exec ./build/src/marlow2 "$@"
