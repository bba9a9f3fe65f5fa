#!/usr/bin/env bash
# The converter with file and folder names beyond any 8-bit code page (Latin-extended, Greek,
# Cyrillic, CJK, a character outside the BMP): converted, in batch mode too, to outputs of such
# names; a name that the ANSI code page maps onto a look-alike leaves the look-alike's file as it
# was; the "will not write its own input" guard holds; messages keep the names; natively also a
# name whose bytes are no UTF-8.
# Usage: stl23dm_names_test.sh STL23DM SAMPLE.stl [WINE]   (WINE: run a Windows build under it)
set -uo pipefail
export LC_ALL=C.UTF-8  # under Wine: the UTF-8 of the arguments becomes their wide text
converter=$(realpath "$1") sample=$(realpath "$2") wine="${3:-}"
scratch=$(mktemp -d) && trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
run() { $wine "$converter" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
is3dm() { [ "$(head -c 24 "$1" 2>/dev/null)" = "3D Geometry File Format " ]; }

mkdir "Łódź" "Ελλάδα Модель" "東京"
cp "$sample" "Łódź/część.stl" && cp "$sample" "東京/模型.stl" && cp "$sample" "Ελλάδα Модель/🦊.stl"

# One input to a named output, across folders of three scripts.
output=$(run "Łódź/część.stl" "東京/Ελλάδα.3dm"); rc=$?
[ $rc -eq 0 ] && is3dm "東京/Ελλάδα.3dm" || fail "single: exit $rc: $output"
grep -q "Ελλάδα.3dm: 1 mesh" <<<"$output" || fail "single: the output's name is not shown as given: $output"

# Batch into a folder, and beside each input.
output=$(run "Łódź/część.stl" "東京/模型.stl" "Ελλάδα Модель/🦊.stl" -o "Ελλάδα Модель"); rc=$?
[ $rc -eq 0 ] && is3dm "Ελλάδα Модель/część.3dm" && is3dm "Ελλάδα Модель/模型.3dm" && is3dm "Ελλάδα Модель/🦊.3dm" ||
  fail "batch -o: exit $rc: $output"
grep -q "^2/3 東京.模型.stl -> .*Ελλάδα Модель.模型.3dm: 1 mesh" <<<"$output" || fail "batch line: $output"
rm "Ελλάδα Модель/"*.3dm
output=$(run "Łódź/część.stl" "東京/模型.stl"); rc=$?
[ $rc -eq 0 ] && is3dm "Łódź/część.3dm" && is3dm "東京/模型.3dm" || fail "batch beside: exit $rc: $output"

# --info names the file as given; a missing file's message keeps its name.
output=$(run --info "東京/模型.stl"); rc=$?
[ $rc -eq 0 ] && grep -q "^東京.模型.stl: 1 mesh" <<<"$output" || fail "--info: exit $rc: $output"
output=$(run "Łódź/żółw.stl" "Łódź/żółw.3dm"); rc=$?
[ $rc -eq 1 ] && grep -q "żółw.stl" <<<"$output" || fail "missing input: exit $rc: $output"

# The look-alikes of "Łódź.3dm" in the ANSI code page stay as they were; only the chosen file is new.
printf 'not ours: Lodz\n' >Lodz.3dm && printf 'not ours: Lódz\n' >Lódz.3dm && printf 'not ours: ?\n' >'????.3dm'
sums=$(md5sum Lodz.3dm Lódz.3dm '????.3dm')
output=$(run "Łódź/część.stl" "Łódź.3dm"); rc=$?
[ $rc -eq 0 ] && is3dm "Łódź.3dm" || fail "best fit: exit $rc: $output"
[ "$(md5sum Lodz.3dm Lódz.3dm '????.3dm')" = "$sums" ] || fail "best fit: a look-alike's file changed"

# The guard: an output that names its input by another spelling, nothing written.
refusals=("Łódź/część.stl Łódź/część.stl" "Łódź/część.stl Łódź/../Łódź/część.stl")
[ -n "$wine" ] && refusals+=("Łódź/część.stl ŁÓDŹ/CZĘŚĆ.STL")
sum=$(md5sum <"Łódź/część.stl")
for args in "${refusals[@]}"; do
  read -r -a argv <<<"$args"
  before=$(find . | sort)
  output=$(run "${argv[@]}"); rc=$?
  [ $rc -eq 1 ] && grep -q "will not write \".*\": it names the input file \"Łódź/część.stl\"" <<<"$output" ||
    fail "guard ($args): exit $rc: $output"
  [ "$(md5sum <"Łódź/część.stl")" = "$sum" ] && [ "$(find . | sort)" = "$before" ] || fail "guard ($args): files changed"
done

# Natively a name is bytes: also one that is no UTF-8 at all.
if [ -z "$wine" ]; then
  cp "$sample" $'caf\xe9.stl'
  output=$(run $'caf\xe9.stl'); rc=$?
  [ $rc -eq 0 ] && is3dm $'caf\xe9.3dm' || fail "a name that is no UTF-8: exit $rc: $output"
fi

[ $failures -eq 0 ] && echo "stl23dm names: all checks passed"
exit $((failures > 0))
