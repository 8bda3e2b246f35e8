#!/usr/bin/env bash
# Builds everything and runs all tests: the formatting check, an optimised
# build with the plug-ins (its tests under every vector instruction set the
# machine has), a compile check of the vector kernels for arm64, then the tests
# and fuzz targets again under AddressSanitizer and UBSan, and the storm (a
# rendering thread beside an editing one) under ThreadSanitizer. A warning in
# our own files fails every build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)

# Seconds, before the builds that take minutes.
bash tools/check_format.sh

# The tests' own code at -O1: half the compile time of -O3, and the library and
# the framework they test are the optimised ones that ship.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELK_WERROR=ON -DVELK_TEST_FLAGS=-O1
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The vector kernels' files for arm64, where only the plain path exists (the
# build above compiled them without the x86 kernels too: velk_plain_kernels).
bash tools/check_arm64.sh build

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# Line tables are all a sanitizer report needs, and far cheaper to build than
# full debug information. The instrument's library and the framework's modules
# that the fuzzers, the storm and the tests run hot stay optimised; the tests'
# own code and the modules of windows, devices and audio files are compiled
# unoptimised, which clang does four times as fast.
optimised="-O2 -gline-tables-only -DNDEBUG"
cold_modules="juce_gui_basics;juce_gui_extra;juce_audio_utils;juce_audio_devices;juce_audio_formats;juce_events"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$optimised" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimised" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELK_FUZZ=ON -DVELK_WERROR=ON \
  -DVELK_UNOPTIMISED_MODULES="$cold_modules" -DVELK_TEST_FLAGS=-O0 \
  -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
# What the sanitizer build makes: every program that its tests run (ctest runs
# all the tests this build defines, so each needs its target here).
asan_targets=(velk_tests velk_xvfb_tests velk_x11_atoms velk_storm velk_fuzzers Velk_LV2 lv2_hostile_test
  Velk_VST3 vst3_hostile_test vst3_hostile_view_test velk_render velk_randomise Velk_Standalone)
cmake --build build-asan -j "$jobs" --target "${asan_targets[@]}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# ThreadSanitizer: only the storm and the library it needs, and the LV2 bundle
# with the host that makes and ends instances from several threads.
threads="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$optimised" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimised" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELK_WERROR=ON -DVELK_HOST_TESTS=OFF \
  -DVELK_UNOPTIMISED_MODULES="$cold_modules" -DCMAKE_C_FLAGS="$threads" -DCMAKE_CXX_FLAGS="$threads" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
# The targets this build makes, and the tests it runs of those.
tsan_targets=(velk_storm Velk_LV2 lv2_hostile_test)
tsan_tests='^(storm|hosts_lv2_hostile)$'
cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R "$tsan_tests"
