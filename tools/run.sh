#!/usr/bin/env bash
# Builds the standalone synthesizer and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target Velk_Standalone
exec "build/Velk_artefacts/Release/Standalone/Velk" "$@"
