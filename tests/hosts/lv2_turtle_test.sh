#!/usr/bin/env bash
# Checks the LV2 bundle's Turtle with Debian's LV2 tools: lv2_validate and
# sord_validate against the LV2 specification's own bundles, and what lv2info
# (lilv) reads from it. Other bundles installed on the machine never count.
# usage: lv2_turtle_test.sh <Velk.lv2 folder> <fixture folder> <specification folder>
#   the specification folder holds a copy of the bundles Debian's lv2-dev ships
set -uo pipefail
bundle=$(cd "$1" && pwd)
fixtures=$2
spec=$(cd "$3" && pwd)
uri="https://velk.invalid/plugins/velk"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/velk-turtle.XXXXXX")
trap 'rm -rf "$work"' EXIT

for f in manifest.ttl dsp.ttl ui.ttl; do
  [ -f "$bundle/$f" ] || fail "$f missing"
  sordi -o ntriples "$bundle/$f" >/dev/null 2>&1 || fail "$f is not valid Turtle"
done

# The manifest names the plug-in by the build's stable URI and its binary.
grep -qx "<$uri>" "$bundle/manifest.ttl" || fail "manifest does not use $uri"
grep -q "lv2:binary <libVelk.so>" "$bundle/manifest.ttl" || fail "manifest names no binary"

mapfile -t spec_files < <(find "$spec" -name '*.ttl' | sort)
[ ${#spec_files[@]} -gt 20 ] || fail "LV2 specification not found in $spec"
# validate <files...>: sord_validate's report against the specification.
validate() { sord_validate "${spec_files[@]}" "$@" 2>&1; }
errors() { printf '%s\n' "$1" | sed -n 's/^Found \([0-9]*\) errors.*/\1/p'; }

# Our bundle: no error at all, by sord_validate against the copy and by
# lv2_validate as a user runs it (it names the specification's files itself).
report=$(validate "$bundle/manifest.ttl" "$bundle/dsp.ttl" "$bundle/ui.ttl")
status=$?
if [ $status -ne 0 ] || [ "$(errors "$report")" != 0 ]; then
  fail "sord_validate:"
  printf '%s\n' "$report" | grep -v '^Skipping' >&2
fi
user_report=$(lv2_validate "$bundle/manifest.ttl" "$bundle/dsp.ttl" "$bundle/ui.ttl" 2>&1)
status=$?
if [ $status -ne 0 ] || [ "$(errors "$user_report")" != 0 ]; then
  fail "lv2_validate:"
  printf '%s\n' "$user_report" | grep -v '^Skipping' >&2
fi
echo "validators: $(errors "$report") errors from sord_validate, $(errors "$user_report") from lv2_validate"

# A foreign bundle with errors of its own, on the search path and in the home
# folder as an installed plug-in would be, changes neither the validation nor
# what lilv reads of ours; it really is invalid, so counting it would show.
mkdir -p "$work/lv2/broken.lv2" "$work/home/.lv2"
cat >"$work/lv2/broken.lv2/manifest.ttl" <<'TTL'
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
<urn:velk-test:broken> a lv2:Plugin ; lv2:binary <broken.so> ; lv2:optionalFeature lv2:hardRtCapable ;
  <urn:velk-test:undeclared> 1 .
TTL
cp -r "$work/lv2/broken.lv2" "$work/home/.lv2/"
broken=$(validate "$work/lv2/broken.lv2/manifest.ttl")
[ "$(errors "$broken")" -gt 0 ] 2>/dev/null || fail "the foreign bundle is not invalid: $broken"
foreign=$(find /usr/lib/lv2 /usr/local/lib/lv2 -mindepth 1 -maxdepth 1 -name '*.lv2' 2>/dev/null |
  while read -r b; do [ -e "$spec/$(basename "$b")" ] || echo "$b"; done)
if [ -n "$foreign" ]; then
  mapfile -t foreign_files < <(printf '%s\n' "$foreign" | while read -r b; do find "$b" -name '*.ttl'; done)
  echo "foreign bundles installed, not counted: $(printf '%s\n' "$foreign" | xargs -n 1 basename | tr '\n' ' ')($(errors "$(validate "${foreign_files[@]}")") errors of their own)"
fi

# The choice parameters' scale points carry plain values: 0 to 6 for LFO Wave.
points=$(sordi -o ntriples "$bundle/dsp.ttl" 2>/dev/null | grep -c "<http://www.w3.org/1999/02/22-rdf-syntax-ns#value>")
plain=$(awk '/rdfs:label "LFO Wave"/ { on = 1 } on && /rdf:value/ { gsub(/[ ;\t]/, "", $2); v = v $2 " " } on && /\] \.$/ { print v; exit }' "$bundle/dsp.ttl")
[ "$plain" = "0 1 2 3 4 5 6 " ] || fail "LFO Wave scale point values: $plain"
[ "$points" -eq 17 ] || fail "$points scale points"

# What a host sees through lilv.
info=$(HOME="$work/home" LV2_PATH="$work/lv2:$(dirname "$bundle"):$spec" lv2info "$uri" 2>&1) || fail "lv2info cannot read the plug-in"
field() { printf '%s\n' "$info" | sed -n "s/^[[:space:]]*$1:[[:space:]]*//p" | head -n 1; }
[ "$(field Name)" = "Velk" ] || fail "lv2info name: $(field Name)"
[ "$(field Class)" = "Instrument Plugin" ] || fail "lv2info class: $(field Class)"
[ "$(field Binary)" = "file://$(cd "$bundle" && pwd)/libVelk.so" ] || fail "lv2info binary: $(field Binary)"
ports=$(printf '%s\n' "$info" | grep -c -E '^[[:space:]]*Port [0-9]+:')
audio_out=$(printf '%s\n' "$info" | awk '/Port [0-9]+:/ { p = "" } /Type:/ { t = 1 } { p = p $0 } /Symbol:/ { if (p ~ /AudioPort/ && p ~ /OutputPort/) n++; if (p ~ /AudioPort/ && p ~ /InputPort/) m++ } END { print n + 0, m + 0 }')
[ "$audio_out" = "2 0" ] || fail "audio outputs and inputs: $audio_out"
printf '%s\n' "$info" | grep -q 'Symbol:[[:space:]]*in$' || fail "no event input"
[ "$ports" -eq 7 ] || fail "$ports ports"
[ "$(field Author)" = "Velk" ] || fail "lv2info author: $(field Author)"
printf '%s\n' "$info" | grep -q "Author Email" && fail "lv2info shows an author e-mail"

# The programs as presets, by name.
printf '%s\n' "$info" | awk '/^[[:space:]]*Presets:/ { on = 1; sub(/^[[:space:]]*Presets:[[:space:]]*/, ""); if (NF) print; next }
  on && /^[[:space:]]*$/ { exit } on { sub(/^[[:space:]]+/, ""); print }' | sort >"$work/presets"
cut -f 1 "$fixtures/programs.tsv" | sort | diff -q - "$work/presets" >/dev/null ||
  fail "lv2info presets differ from the programs ($(wc -l <"$work/presets") listed)"

# lv2info lists no lv2:Parameters; count them in the Turtle itself.
params=$(sordi -o ntriples "$bundle/dsp.ttl" 2>/dev/null | grep -c "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/lv2core#Parameter>")
[ "$params" -eq 82 ] || fail "$params parameters in dsp.ttl"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "lv2 turtle: ok"
