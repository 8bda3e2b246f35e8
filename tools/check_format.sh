#!/usr/bin/env bash
# Checks that our sources are formatted as .clang-format says; with --fix,
# formats them in place. Debian 12's clang-format (14) formatted the tree.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(find core presets editor randomise modern plugin tools tests bench \
  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
else
  clang-format --dry-run --Werror "${sources[@]}"
  echo "check_format: ${#sources[@]} files formatted"
fi
