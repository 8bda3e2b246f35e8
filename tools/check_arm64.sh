#!/usr/bin/env bash
# Compiles the files with vector kernels for arm64, types and syntax only, as a
# macOS or Linux arm64 build would take them: the x86 kernels must drop out and
# the plain path compile. Takes the flags of a configured build (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cxx=${VELK_ARM64_CXX:-aarch64-linux-gnu-g++}
if ! command -v "$cxx" >/dev/null; then
  echo "check_arm64: no $cxx (tools/setup.sh installs it)" >&2
  exit 1
fi
python3 - "$build/compile_commands.json" "$cxx" <<'PY'
import json, shlex, subprocess, sys

commands, cxx = sys.argv[1], sys.argv[2]
files = ["core/VectorIsa.cpp", "core/VoiceLanes.cpp", "core/Effects.cpp", "core/Reverb.cpp"]
runs = []
for name in files:
    entries = [e for e in json.load(open(commands))
               if e["file"].endswith("/" + name) and "/Velk.dir/" in e.get("command", "")]
    if not entries:
        sys.exit("check_arm64: no compile command for " + name)
    args = shlex.split(entries[0]["command"])
    kept, skip = [cxx], False
    for a in args[1:]:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif a != "-c" and a != "-Winvalid-pch" and not a.startswith(("-march", "-mtune", "-m64")):
            # (the precompiled framework headers are x86's: GCC reads the headers instead)
            kept.append(a)
    kept.append("-fsyntax-only")
    # All at once: each is one compiler on one core.
    runs.append((name, subprocess.Popen(kept, cwd=entries[0]["directory"])))
failed = 0
for name, run in runs:
    code = run.wait()
    print("check_arm64:", name, "ok" if code == 0 else "FAILED")
    failed |= code != 0
sys.exit(1 if failed else 0)
PY
