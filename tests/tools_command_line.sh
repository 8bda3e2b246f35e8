#!/bin/bash
# velk_render and velk_randomise as a user runs them: an argument they cannot
# use, a patch they cannot read and a file they cannot write end with a
# non-zero exit and a message that names the argument; one seed makes one patch.
# Usage: tools_command_line.sh VELK_RENDER VELK_RANDOMISE
set -u
render=$(realpath "$1")
randomise=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# expect STATUS WORDS -- COMMAND...: the command exits with STATUS and its
# error output holds every word of WORDS (separated by "|").
expect() {
    local status=$1 words=$2
    shift 3
    "$@" >out.txt 2>err.txt
    local got=$?
    local ok=1
    [ "$got" -eq "$status" ] || ok=0
    local IFS='|'
    for w in $words; do
        grep -qF -- "$w" err.txt || ok=0
    done
    if [ $ok -eq 0 ]; then
        echo "FAILED: $* exited $got (wanted $status), error output:"
        cat err.txt
        failures=$((failures + 1))
    fi
}

short=(--seconds 0.05 --tail 0)

# Arguments that cannot be used.
expect 2 '--seed|"abc"' -- "$randomise" --generate Any --seed abc -o a.velkpatch
expect 2 '--vary|"abc"' -- "$randomise" --vary abc -o a.velkpatch
expect 2 '--parts|"4294967297"' -- "$randomise" --generate Any --parts 4294967297 -o a.velkpatch
expect 2 '--parts|"3.9"' -- "$randomise" --generate Any --parts 3.9 -o a.velkpatch
expect 2 '--program|129' -- "$randomise" --crossbreed --program 129 -o a.velkpatch
expect 2 '--program|"1x"' -- "$render" --program 1x -o a.wav
expect 2 '--program|129' -- "$render" --program 129 -o a.wav
expect 2 '--trim|"inf"' -- "$render" --trim inf -o a.wav
expect 2 '--seconds' -- "$render" --seconds 1e400 -o a.wav
expect 2 '--seconds|WAV file|932.06' -- "$render" --seconds 3000 --tail 0 --rate 768000 -o a.wav
expect 0 '' -- "$render" --help
grep -qF 'what a WAV file holds' out.txt || { echo "FAILED: --help does not say the longest render"; failures=$((failures + 1)); }
expect 0 '' -- "$randomise" --help
[ -e a.wav ] || [ -e a.velkpatch ] && { echo "FAILED: a refused command wrote a file"; failures=$((failures + 1)); }

# Patches that cannot be read or set nothing, which once rendered program 1 instead.
echo "a soft pad" >text.velkpatch
expect 1 '--patch|"missing.velkpatch"|does not exist' -- "$render" --patch missing.velkpatch "${short[@]}" -o a.wav
expect 1 '--patch|"text.velkpatch"|not a patch file' -- "$render" --patch text.velkpatch "${short[@]}" -o a.wav
echo '<Velk><PARAM id="nothing" value="1"/></Velk>' >unknown.velkpatch
echo '<VELK name="Empty"></VELK>' >empty.velkpatch
expect 1 '--patch|"unknown.velkpatch"|no value' -- "$render" --patch unknown.velkpatch "${short[@]}" -o a.wav
expect 1 '--patch|"empty.velkpatch"|no value' -- "$render" --patch empty.velkpatch "${short[@]}" -o a.wav
# A MIDI file of one note held for 1000 s: too long for a WAV file at 768000 Hz.
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x0e' >long.mid
printf '\x00\x90\x3c\x64\xba\xcc\x00\x80\x3c\x00\x00\xff\x2f\x00' >>long.mid
expect 1 '--midi|WAV file|932.06' -- "$render" --midi long.mid --tail 0 --rate 768000 -o a.wav
[ -e a.wav ] && { echo "FAILED: a render of an unreadable patch or a too long MIDI file wrote a file"; failures=$((failures + 1)); }

# Files that cannot be written. sysfs takes no new files, even from root.
mkdir -p taken.wav/inside taken.velkpatch/inside
expect 1 '-o|Could not save|"velk test.wav"' -- "$render" "${short[@]}" -o "/sys/kernel/velk test.wav"
expect 1 '-o|Could not save|"taken.wav"|in the way' -- "$render" "${short[@]}" -o taken.wav
expect 1 '-o|Could not save|"velk test.velkpatch"' -- "$randomise" --generate Bass --seed 6 -o "/sys/kernel/velk test.velkpatch"
expect 1 '-o|Could not save|"taken.velkpatch"|in the way' -- "$randomise" --generate Bass --seed 6 -o taken.velkpatch
[ -d taken.wav/inside ] && [ -d taken.velkpatch/inside ] || { echo "FAILED: a folder in the way was touched"; failures=$((failures + 1)); }

# One seed, one patch; the next seed, another; the patch renders.
expect 0 '' -- "$randomise" --generate Bass --seed 6 -o a.velkpatch
expect 0 '' -- "$randomise" --generate Bass --seed 6 -o b.velkpatch
expect 0 '' -- "$randomise" --generate Bass --seed 7 -o c.velkpatch
cmp -s a.velkpatch b.velkpatch || { echo "FAILED: seed 6 made two patches"; failures=$((failures + 1)); }
cmp -s a.velkpatch c.velkpatch && { echo "FAILED: seeds 6 and 7 made one patch"; failures=$((failures + 1)); }
expect 0 '' -- "$render" --patch a.velkpatch "${short[@]}" -o a.wav
[ -s a.wav ] || { echo "FAILED: no a.wav"; failures=$((failures + 1)); }

echo "$failures failures"
[ $failures -eq 0 ]
