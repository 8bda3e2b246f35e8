#!/usr/bin/env bash
# Builds the factory tool and runs it: "table" (default) writes
# resources/factory.csv from tools/factory/library.txt; "trims" also renders
# every program and writes resources/trims_factory.txt; "check" only reports.
# The spectrogram sheet and takes go to build-factory/factory-out/.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${VELK_FACTORY_BUILD:-build-factory}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
ninja -C "$build" -j4 velk_factory
exec "$build/tools/factory/velk_factory" "${@:-table}"
