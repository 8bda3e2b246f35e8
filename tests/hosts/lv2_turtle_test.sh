#!/usr/bin/env bash
# Checks the LV2 bundle's Turtle with Debian's LV2 tools: sord_validate against
# the LV2 schemas, and what lv2info (lilv) reads from it.
# usage: lv2_turtle_test.sh <Velk.lv2 folder> <fixture folder>
set -uo pipefail
bundle=$(cd "$1" && pwd)
fixtures=$2
uri="https://velk.invalid/plugins/velk"
schemas=/usr/lib/lv2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for f in manifest.ttl dsp.ttl ui.ttl; do
  [ -f "$bundle/$f" ] || fail "$f missing"
  sordi -o ntriples "$bundle/$f" >/dev/null 2>&1 || fail "$f is not valid Turtle"
done

# The manifest names the plug-in by the build's stable URI and its binary.
grep -qx "<$uri>" "$bundle/manifest.ttl" || fail "manifest does not use $uri"
grep -q "lv2:binary <libVelk.so>" "$bundle/manifest.ttl" || fail "manifest names no binary"

# sord_validate against every schema Debian's lv2 package ships. The framework's
# LV2 wrapper writes a few statements that the schemas do not allow; they are
# listed here one by one (see README, "Plug-ins on Linux"), and anything else
# fails:
#  - the program presets' state uses the wrapper's own property <URI:Program>,
#    which it declares nowhere;
#  - doap:maintainer and doap:release on the plug-in, whose class the LV2
#    schemas do not make a doap:Project;
#  - lv2:portProperty lv2:enumeration on the choice parameters, which are
#    lv2:Parameters and not ports;
#  - in ui.ttl, ui:noUserResize given as extension data and opts:interface as
#    a feature (each is the other kind).
mapfile -t schema_files < <(find "$schemas" -name '*.ttl' | sort)
[ ${#schema_files[@]} -gt 20 ] || fail "LV2 schemas not found in $schemas"
report=$(sord_validate "${schema_files[@]}" "$bundle/manifest.ttl" "$bundle/dsp.ttl" "$bundle/ui.ttl" 2>&1)
records=$(printf '%s\n' "$report" | awk '
  /^(error|warning)/ { if (r != "") print r; r = $0; next }
  /^[ \t]/ { sub(/^[ \t]+/, ""); r = r " | " $0; next }
  NF { if (r != "") print r; r = $0 }
  END { if (r != "") print r }')
unexpected=$(printf '%s\n' "$records" | grep -v '^$' |
  grep -v -E "^error: (Use of undefined property|Property <$uri:Program> has no label) \| [^|]+ \| $uri:Program \| [0-9]+$" |
  grep -v -E "^error: Subject not in domain <http://usefulinc.com/ns/doap#Project> \| $uri \| http://usefulinc.com/ns/doap#(maintainer|release) \\| [^|]+$" |
  grep -v -E "^Found [0-9]+ errors among" |
  grep -v -E "^error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port> \| $uri:[px][A-Za-z0-9]+ \| http://lv2plug.in/ns/lv2core#portProperty \| http://lv2plug.in/ns/lv2core#enumeration$" |
  grep -v -F "error: Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData> | $uri:UI | http://lv2plug.in/ns/lv2core#extensionData | http://lv2plug.in/ns/extensions/ui#noUserResize" |
  grep -v -F "error: Object not in range <http://lv2plug.in/ns/lv2core#Feature> | $uri:UI | http://lv2plug.in/ns/lv2core#optionalFeature | http://lv2plug.in/ns/ext/options#interface" ||
  true)
if [ -n "$unexpected" ]; then
  fail "sord_validate:"
  printf '%s\n' "$unexpected" >&2
else
  echo "sord_validate: $(printf '%s\n' "$records" | grep -c '^error') errors, all from the wrapper's known statements"
fi

# What a host sees through lilv.
info=$(LV2_PATH="$(dirname "$bundle"):$schemas" lv2info "$uri" 2>&1) || fail "lv2info cannot read the plug-in"
field() { printf '%s\n' "$info" | sed -n "s/^[[:space:]]*$1:[[:space:]]*//p" | head -n 1; }
[ "$(field Name)" = "Velk" ] || fail "lv2info name: $(field Name)"
[ "$(field Class)" = "Instrument Plugin" ] || fail "lv2info class: $(field Class)"
[ "$(field Binary)" = "file://$(cd "$bundle" && pwd)/libVelk.so" ] || fail "lv2info binary: $(field Binary)"
ports=$(printf '%s\n' "$info" | grep -c -E '^[[:space:]]*Port [0-9]+:')
audio_out=$(printf '%s\n' "$info" | awk '/Port [0-9]+:/ { p = "" } /Type:/ { t = 1 } { p = p $0 } /Symbol:/ { if (p ~ /AudioPort/ && p ~ /OutputPort/) n++; if (p ~ /AudioPort/ && p ~ /InputPort/) m++ } END { print n + 0, m + 0 }')
[ "$audio_out" = "2 0" ] || fail "audio outputs and inputs: $audio_out"
printf '%s\n' "$info" | grep -q 'Symbol:[[:space:]]*in$' || fail "no event input"
[ "$ports" -eq 7 ] || fail "$ports ports"

# The programs as presets, by name.
printf '%s\n' "$info" | awk '/^[[:space:]]*Presets:/ { on = 1; sub(/^[[:space:]]*Presets:[[:space:]]*/, ""); if (NF) print; next }
  on && /^[[:space:]]*$/ { exit } on { sub(/^[[:space:]]+/, ""); print }' | sort >"${TMPDIR:-/tmp}/velk-presets.$$"
cut -f 1 "$fixtures/programs.tsv" | sort | diff -q - "${TMPDIR:-/tmp}/velk-presets.$$" >/dev/null ||
  fail "lv2info presets differ from the programs ($(wc -l <"${TMPDIR:-/tmp}/velk-presets.$$") listed)"
rm -f "${TMPDIR:-/tmp}/velk-presets.$$"

# lv2info lists no lv2:Parameters; count them in the Turtle itself.
params=$(sordi -o ntriples "$bundle/dsp.ttl" 2>/dev/null | grep -c "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://lv2plug.in/ns/lv2core#Parameter>")
[ "$params" -eq 82 ] || fail "$params parameters in dsp.ttl"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "lv2 turtle: ok"
