#!/usr/bin/env bash
# The i686 add-in inside the simulated host, whose address space is 2 GB (sehost.exe is not
# large-address-aware), on models as large as assemblies get: a generated ASCII STL of more than
# 1 GB exports and rhino3dm reads back its counts; a model beyond the address space fails with the
# library's not-enough-memory message, the host goes on, no temporary file is left and the 3DM
# file exported before at the same path is kept byte for byte. The inputs are removed afterwards.
# Usage: large_model_test.sh BUILD32   (run by CTest inside scripts/wine-ctest BUILD32)
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-env" "$build"
winpath() { "$WINE" winepath -w "$1" | tr -d '\r'; }
out="$build/large_model"
rm -rf "$out" && mkdir -p "$out"
temp_stl=$("$WINE" winepath -u "$("$WINE" cmd /c echo %TEMP% | tr -d '\r')\\TLMTemp.stl" | tr -d '\r')
cleanup() { rm -rf "$out"; rm -f "$temp_stl"; }
trap cleanup EXIT
dll="$(winpath "$build/bin")\\Pelorin.dll"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if grep -q "large address aware" <<<"$(i686-w64-mingw32-objdump -p "$build/bin/sehost.exe")"; then
  fail "sehost.exe is large-address-aware: it would not stand for a 2 GB host"
else
  echo "ok: sehost.exe is not large-address-aware (2 GB of address space)"
fi

# session NAME MODEL [OPTION...]: the scripted session exporting MODEL to model.3dm; its output in
# NAME.txt.
session() {
  local name="$1" model="$2"
  shift 2
  "$WINE" "$build/bin/sehost.exe" --session "$(winpath "$out")\\model.3dm" --model-file "$(winpath "$out")\\$model" \
    "$@" 2>/dev/null | tr -d '\r' >"$out/$name.txt"
  local rc=${PIPESTATUS[0]}
  grep -E "OnCommand\(0\) took|user saw|session complete|SESSION FAILED|FAIL" "$out/$name.txt" | sed "s/^/  $name: /"
  return "$rc"
}

"$WINE" regsvr32 /s "$dll" || { echo "FAIL: regsvr32 $dll"; exit 1; }

# 2600 x 1100 cells: 5,720,000 facets, 2,860,000 positions, about 1.15 GB of text.
"$WINE" "$build/bin/stl_fixture_writer.exe" ascii-torus "$(winpath "$out")\\torus.stl" 2600 1100 || exit 1
size=$(stat -c %s "$out/torus.stl")
[ "$size" -gt $((1024 * 1024 * 1024)) ] || fail "the ASCII model has only $size bytes"
if session ascii torus.stl && grep -q "session complete" "$out/ascii.txt"; then
  echo "ok: a $size-byte ASCII STL exported inside the 2 GB host"
else
  fail "the session on the $size-byte ASCII STL"
fi
rm -f "$out/torus.stl"
description=$(node "$here/../oracle/check3dm.js" --describe "$out/model.3dm" 2>&1)
if grep -q "mesh, .*: 2860000 vertices, 5720000 faces" <<<"$description"; then
  echo "ok: rhino3dm reads 2860000 vertices and 5720000 faces back"
else
  fail "rhino3dm's reading of the export: $description"
fi

# 12,000,000 facets whose 36,000,000 corners are all distinct (600 MB): their positions alone
# outgrow what is left of 2 GB.
earlier=$(md5sum <"$out/model.3dm")
"$WINE" "$build/bin/stl_fixture_writer.exe" distinct "$(winpath "$out")\\distinct.stl" 12000000 || exit 1
session too-large distinct.stl --refused-with "Not enough memory to read the STL file"
rc=$?
rm -f "$out/distinct.stl"
[ "$rc" -eq 0 ] && grep -q "session complete" "$out/too-large.txt" ||
  fail "the session did not end well (the not-enough-memory message, then Help, About and disconnecting)"
[ "$(md5sum <"$out/model.3dm")" = "$earlier" ] || fail "the earlier 3DM file changed"
left=$(cd "$out" && ls | grep -v -E '^(model\.3dm|ascii\.txt|too-large\.txt)$')
[ -z "$left" ] || fail "left beside the 3DM file: $left"
[ "$failures" -eq 0 ] && echo "ok: the model beyond the address space failed cleanly, the earlier export kept"

"$WINE" regsvr32 /s /u "$dll"
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
