#!/bin/bash
# velk_render and velk_randomise as a user runs them: an argument they cannot
# use, a patch they cannot read and a file they cannot write end with a
# non-zero exit and a message that names the argument; one seed makes one patch;
# a render stopped by a signal says so and leaves no file and an old one whole.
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
# midi_note TICKS FILE: a MIDI file of one note held for TICKS (three bytes of
# variable length, 960 to the second).
midi_note() {
    printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x0e' >"$2"
    printf '\x00\x90\x3c\x64'"$1"'\x80\x3c\x00\x00\xff\x2f\x00' >>"$2"
}
# 1000 s: too long for a WAV file at 768000 Hz. 931.5 s: fits, but not with
# the default tail of a second.
midi_note '\xba\xcc\x00' long.mid
midi_note '\xb6\xca\x20' fits.mid
expect 1 '--midi|WAV file|932.06' -- "$render" --midi long.mid --tail 0 --rate 768000 -o a.wav
# A render that fits only without its tail, refused before anything is
# written. The file size limit stops a render let through at 2 MB, which then
# fails on its exit status.
limited() { bash -c 'ulimit -f 2048 && exec "$@"' limited "$@"; }
expect 1 '--midi|and --tail|WAV file|932.06' -- limited "$render" --midi fits.mid --rate 768000 -o a.wav
expect 1 '--midi|and --tail|WAV file|932.06' -- limited "$render" --midi fits.mid --tail 0.6 --rate 768000 -o a.wav
expect 2 '--seconds and --tail|WAV file|932.06' -- limited "$render" --seconds 932 --rate 768000 -o a.wav
expect 2 '--seconds and --tail|WAV file|932.06' -- limited "$render" --seconds 900 --tail 40 --rate 768000 -o a.wav
[ -e a.wav ] && { echo "FAILED: a render of an unreadable patch or a too long MIDI file wrote a file"; failures=$((failures + 1)); }
compgen -G '*_temp*' >/dev/null && { echo "FAILED: a refused render left a temporary file"; failures=$((failures + 1)); }
rm -f -- a.wav *_temp*

# Files that cannot be written. sysfs takes no new files, even from root.
mkdir -p taken.wav/inside taken.velkpatch/inside
expect 1 '-o|Could not save|"velk test.wav"' -- "$render" "${short[@]}" -o "/sys/kernel/velk test.wav"
expect 1 '-o|Could not save|"taken.wav"|in the way' -- "$render" "${short[@]}" -o taken.wav
expect 1 '-o|Could not save|"velk test.velkpatch"' -- "$randomise" --generate Bass --seed 6 -o "/sys/kernel/velk test.velkpatch"
expect 1 '-o|Could not save|"taken.velkpatch"|in the way' -- "$randomise" --generate Bass --seed 6 -o taken.velkpatch
[ -d taken.wav/inside ] && [ -d taken.velkpatch/inside ] || { echo "FAILED: a folder in the way was touched"; failures=$((failures + 1)); }

# Renders stopped by a signal. A script's background job starts with SIGINT
# ignored, which velk_render keeps (as it keeps nohup's SIGHUP), so each render
# starts with the signals it is sent at their defaults but for IGNORED.

# temporary_size TARGET: the bytes in the render's temporary file beside
# TARGET, 0 while there is none.
temporary_size() {
    local f
    for f in "${1%.wav}"_temp*.wav; do
        [ -f "$f" ] && { stat -c %s -- "$f"; return; }
    done
    echo 0
}

# grows PID TARGET BYTES: waits until the temporary file beside TARGET holds
# more than BYTES; false if the render ends first or a minute passes.
grows() {
    local deadline=$((SECONDS + 60))
    while [ "$(temporary_size "$2")" -le "$3" ]; do
        kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $deadline ] || return 1
        sleep 0.02
    done
}

# ends PID: waits until the process has ended, killing it after a minute.
ends() {
    local deadline=$((SECONDS + 60))
    while kill -0 "$1" 2>/dev/null; do
        if [ $SECONDS -ge $deadline ]; then
            kill -KILL "$1"
            return 1
        fi
        sleep 0.02
    done
}

# interrupt SIGNAL TARGET IGNORED: a long render into TARGET, sent SIGNAL once
# it writes, and, when IGNORED (a signal it must not stop for) is named, sent
# IGNORED first and then seen to go on. It ends by SIGNAL (status 128 + its
# number) saying so, leaves no temporary file and leaves TARGET as it was.
interrupt() {
    local signal=$1 target=$2 ignored=$3
    local actions=(--default-signal=INT,TERM,HUP) kept=0
    [ -n "$ignored" ] && actions+=(--ignore-signal="$ignored")
    [ -e "$target" ] && cp -- "$target" before.wav && kept=1
    env "${actions[@]}" "$render" --seconds 3600 --tail 0 -o "$target" >out.txt 2>err.txt &
    local pid=$! ok=1
    if ! grows $pid "$target" 100000; then
        echo "FAILED: the render into $target did not start writing"
        ok=0
    elif [ -n "$ignored" ]; then
        local size
        size=$(temporary_size "$target")
        kill -s "$ignored" $pid
        grows $pid "$target" $((size + 1000000)) || { echo "FAILED: SIG$ignored, ignored, stopped the render"; ok=0; }
    fi
    kill -s "$signal" $pid 2>/dev/null
    ends $pid || { echo "FAILED: SIG$signal did not stop the render"; ok=0; }
    wait $pid
    local got=$? wanted=$((128 + $(kill -l "$signal")))
    [ $got -eq $wanted ] || { echo "FAILED: stopped by SIG$signal, the render exited $got (wanted $wanted)"; ok=0; }
    grep -qF "stopped by SIG$signal after" err.txt || { echo "FAILED: the render did not say SIG$signal stopped it"; ok=0; }
    compgen -G '*_temp*' >/dev/null && { echo "FAILED: SIG$signal left a temporary file"; ok=0; }
    if [ $kept -eq 0 ]; then
        [ -e "$target" ] && { echo "FAILED: SIG$signal left a $target"; ok=0; }
    else
        grep -qF "\"$target\" left as it was" err.txt || { echo "FAILED: the render did not say $target is kept"; ok=0; }
        cmp -s -- before.wav "$target" || { echo "FAILED: SIG$signal changed $target"; ok=0; }
    fi
    if [ $ok -eq 0 ]; then
        echo "  (SIG$signal into $target${ignored:+, SIG$ignored ignored}) error output:"
        cat err.txt
        failures=$((failures + 1))
    fi
    rm -f -- *_temp*
}

expect 0 '' -- "$render" "${short[@]}" -o old.wav
# Without the shell's notes of a job's death by SIGHUP; what counts is echoed.
{
    for signal in INT TERM HUP; do
        interrupt $signal old.wav ''
        interrupt $signal new.wav ''
    done
    interrupt TERM old.wav HUP
} 2>/dev/null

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
