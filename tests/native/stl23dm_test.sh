#!/usr/bin/env bash
# The converter's command line: every spelling of "output = input" refused with the input left
# intact and nothing written; several inputs with a counted line each, going on past a failure.
# Usage: stl23dm_test.sh STL23DM SAMPLE.stl [WINE]   (WINE: run a Windows build under it)
set -uo pipefail
converter=$(realpath "$1") sample=$(realpath "$2") wine="${3:-}"
scratch=$(mktemp -d) && trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
run() { $wine "$converter" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
# An absolute spelling of a file in this folder, as the converter's system writes one.
absolute() { if [ -n "$wine" ]; then echo "Z:$scratch/$1"; else echo "$scratch/$1"; fi; }

cp "$sample" part.stl && cp "$sample" model.3dm && mkdir sub
ln part.stl hard.3dm && ln -s part.stl link.3dm
sum=$(md5sum < part.stl)
refusals=(
  "the same text|part.stl part.stl"
  "a relative against an absolute path|part.stl $(absolute part.stl)"
  "a detour through a folder|part.stl sub/../part.stl"
  "an STL file named .3dm, converted beside itself|model.3dm"
  "a second hard link|part.stl hard.3dm"
  "a symbolic link|part.stl link.3dm"
)
[ -n "$wine" ] && refusals+=("other letter case|part.stl PART.STL" "backslashes|part.stl sub\\..\\part.stl")
for entry in "${refusals[@]}"; do
  what=${entry%%|*}; read -r -a args <<<"${entry#*|}"
  before=$(ls -A | sort)
  output=$(run "${args[@]}"); rc=$?
  [ $rc -eq 1 ] || fail "$what: exit $rc, expected 1: $output"
  grep -q "will not write" <<<"$output" || fail "$what: no clear refusal: $output"
  [ "$(md5sum < part.stl)" = "$sum" ] && [ "$(md5sum < model.3dm)" = "$sum" ] || fail "$what: an input changed"
  [ "$(ls -A | sort)" = "$before" ] || fail "$what: files written: $(ls -A)"
done

# Several inputs into a folder: a line per file with its counter, past the failing one, a summary.
printf 'solid broken\n  facet normal 0 0 1\n' > broken.stl
mkdir out
output=$(run part.stl broken.stl model.3dm -o out); rc=$?
[ $rc -eq 1 ] || fail "batch with a broken file: exit $rc"
grep -q "^1/3 part.stl -> .*out.part\.3dm: 1 mesh" <<<"$output" || fail "batch line 1: $output"
grep -q "^2/3 broken.stl FAILED: .*broken.stl" <<<"$output" || fail "batch line 2: $output"
grep -q "^3/3 model.3dm -> .*out.model\.3dm" <<<"$output" || fail "batch line 3: $output"
grep -q "2 of 3 files converted, 1 failed: broken.stl" <<<"$output" || fail "batch summary: $output"
[ -f out/part.3dm ] && [ -f out/model.3dm ] && [ ! -e out/broken.3dm ] || fail "batch outputs: $(ls out)"

# Beside each input; an output that is another input, or was written earlier in the run, is refused.
cp "$sample" sub/part.stl && cp "$sample" other.stl
output=$(run other.stl sub/part.stl); rc=$?
[ $rc -eq 0 ] && [ -f other.3dm ] && [ -f sub/part.3dm ] && grep -q "2 of 2 files converted" <<<"$output" ||
  fail "batch beside the inputs: exit $rc: $output"
output=$(run part.stl sub/part.stl -o out); rc=$?
[ $rc -eq 1 ] && grep -q "^2/2 sub/part.stl FAILED: will not write .*earlier in this run" <<<"$output" ||
  fail "two outputs of one name: exit $rc: $output"
cp "$sample" gear.stl && cp "$sample" gear.3dm
output=$(run gear.stl other.stl gear.3dm); rc=$?
[ $rc -eq 1 ] && grep -q "^1/3 gear.stl FAILED: will not write .*input file \"gear.3dm\" of this run" <<<"$output" &&
  grep -q "1 of 3 files converted, 2 failed: gear.stl gear.3dm" <<<"$output" ||
  fail "an output that is another input: exit $rc: $output"
[ "$(md5sum < gear.3dm)" = "$sum" ] || fail "another input changed"

output=$(run part.stl -o missing); rc=$?
[ $rc -eq 1 ] && grep -q '"missing" does not exist' <<<"$output" || fail "missing output folder: exit $rc: $output"
output=$(run part.stl -o other.stl); rc=$?
[ $rc -eq 1 ] && grep -q '"other.stl" is a file, not a folder' <<<"$output" || fail "-o naming a file: exit $rc: $output"

# A wrong command line: exit 2 and its message once, before any file is read or written.
usage_errors=(
  "an archive version the writer lacks|--version 5 part.stl other.stl|--version 5 is not a 3DM archive version"
  "an unknown option|part.stl --fast|unknown option --fast"
)
for entry in "${usage_errors[@]}"; do
  IFS='|' read -r what line says <<<"$entry"; read -r -a args <<<"$line"
  before=$(ls -A | sort)
  output=$(run "${args[@]}"); rc=$?
  [ $rc -eq 2 ] || fail "$what: exit $rc, expected 2: $output"
  [ "$(grep -c -- "$says" <<<"$output")" -eq 1 ] || fail "$what: not one message: $output"
  [ "$(ls -A | sort)" = "$before" ] || fail "$what: files written: $(ls -A)"
done
cp "$sample" ./-dash.stl
output=$(run -- -dash.stl); rc=$?
[ $rc -eq 0 ] && [ -f -dash.3dm ] || fail "-- before a file name that begins with -: exit $rc: $output"
# Interrupted while writing: no temporary file is left, a file at the output path stays as it
# was, and the converter dies of the signal. A file of 520,000 facets, flat-shaded (three vertices
# a facet), keeps the writer busy long enough for its temporary file to be seen. Under Wine,
# SIGINT reaches a program on a terminal as the console's Ctrl+C event, so that run gets a
# pseudo-terminal of its own; Wine's default handler then ends it with status 0.
facets=$((($(stat -c %s part.stl) - 84) / 50 * 200))
{ head -c 80 part.stl
  printf "$(printf '\\x%02x' $((facets & 255)) $((facets >> 8 & 255)) $((facets >> 16 & 255)) $((facets >> 24)))"
  for _ in $(seq 200); do tail -c +85 part.stl; done; } > big.stl
cat > interrupt.sh <<'SCRIPT'
# interrupt.sh SIGNAL COMMAND...: runs COMMAND, sends SIGNAL once its temporary file appears, and
# prints "seen" and its exit status.
signal=$1; shift
set -m  # its own process group, where SIGINT is not ignored as in a script's background
"$@" big.stl big.3dm --crease 0 > /dev/null 2>&1 & pid=$!
set +m
seen=no
for _ in $(seq 3000); do
  if compgen -G ".tlmio-*.tmp" > /dev/null; then kill -s "$signal" $pid; seen=yes; break; fi
  kill -0 $pid 2> /dev/null || break
  sleep 0.005
done
wait $pid; echo "$seen $?"
SCRIPT
if [ -z "$wine" ]; then signals=(INT TERM HUP); else signals=(INT); fi
for signal in "${signals[@]}"; do
  echo earlier > big.3dm
  if [ -z "$wine" ]; then
    read -r seen rc < <(bash interrupt.sh "$signal" "$converter")
  else
    read -r seen rc < <(script -qec "bash interrupt.sh $signal $wine '$converter'" /dev/null | tr -d '\r' | tail -1)
  fi
  [ "$seen" = yes ] || { fail "SIG$signal: no temporary file seen while writing (exit $rc)"; continue; }
  if [ -z "$wine" ]; then
    [ "$rc" -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit $rc, not ended by the signal"
  fi
  left=$(compgen -G ".tlmio-*.tmp") && { fail "SIG$signal: temporary file left: $left"; rm -f -- $left; }
  [ "$(cat big.3dm)" = earlier ] || fail "SIG$signal: the file at the output path changed"
done
rm -f big.stl big.3dm interrupt.sh

output=$(run --help); rc=$?
[ $rc -eq 0 ] && grep -q "IN.stl... \[-o DIR\]" <<<"$output" || fail "--help: exit $rc: $output"

echo "$failures failure(s)"
[ $failures -eq 0 ]
