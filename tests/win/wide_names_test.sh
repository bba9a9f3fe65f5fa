#!/usr/bin/env bash
# Names beyond the ANSI code page wherever a path enters: the simulated host's session with
# Pelorin.dll registered from a module folder of such a name, a temporary folder and an output
# folder of such names. The file is read back by real OpenNURBS at the exact path chosen, no
# other file appears, a file at the ANSI look-alike of the chosen name stays byte for byte, and
# the overwrite question comes only when the chosen file itself exists.
# Usage: wide_names_test.sh BUILD_DIR   (run by CTest inside scripts/wine-ctest)
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-env" "$build"
winpath() { "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' '); }

# No blanks in these names: cmd hands them on unquoted (below).
root="$build/wide-names"
module="$root/Łódź/Модуль_Ελλάδα"
temp="$root/Temp_東京"
out="$root/Výstup_Выход_出力"
rm -rf "$root" && mkdir -p "$module" "$temp" "$out" || exit 1
cp "$build/bin/"{Pelorin.dll,TLMIO.dll,TLMGUI.dll,Pelorin.chm} "$module/" || exit 1
dll="$(winpath "$module")\\Pelorin.dll"

# What another program keeps at the look-alikes of "Łódź.3dm" in code page 1252.
printf 'not the add-in'\''s: Lodz\n' >"$out/Lodz.3dm"
printf 'not the add-in'\''s: Lódz\n' >"$out/Lódz.3dm"
others=$(md5sum "$out/Lodz.3dm" "$out/Lódz.3dm")

# The session's own process gets "temp" from cmd, as a user's shell sets it; the Unix
# environment's TEMP does not reach it (Wine sets TEMP from the prefix's registry).
session() {
  NEWTEMP=$(winpath "$temp") SEHOST="$(winpath "$build/bin")\\sehost.exe" TARGET=$1 \
    "$WINE" cmd /c 'set temp=%NEWTEMP%&& %SEHOST% --session %TARGET%' 2>/dev/null | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

"$WINE" regsvr32 /s "$dll" || { echo "FAIL: regsvr32 $dll"; exit 1; }
target="$(winpath "$out")\\Łódź.3dm"
session "$target" >"$root/first.txt"; first=$?
cat "$root/first.txt"
session "$target" >"$root/second.txt"; second=$?
"$WINE" regsvr32 /s /u "$dll"

[ "$first" -eq 0 ] || fail "the session into a new file failed (exit $first)"
grep -q "overwrite\|replac" "$root/first.txt" && grep -q "confirms replacing" "$root/first.txt" &&
  fail "the first session was asked to replace a file"
# The second session finds the file and expects the question; it fails without it.
[ "$second" -eq 0 ] && grep -q "confirms replacing the file there" "$root/second.txt" ||
  { cat "$root/second.txt"; fail "replacing the chosen file: no overwrite question (exit $second)"; }
grep -qF "the shell was asked to open \"$(winpath "$module")\\Pelorin.chm\"" "$root/first.txt" ||
  fail "Help did not open the help file beside the module"
[ "$(md5sum "$out/Lodz.3dm" "$out/Lódz.3dm")" = "$others" ] || fail "a look-alike's file changed"
[ "$(listing "$out")" = "./Lodz.3dm ./Lódz.3dm ./Łódź.3dm " ] || fail "output folder: $(listing "$out")"
[ -z "$(listing "$temp")" ] || fail "temporary folder: $(listing "$temp")"
[ "$(listing "$module")" = "./Pelorin.chm ./Pelorin.dll ./TLMGUI.dll ./TLMIO.dll " ] || fail "module folder: $(listing "$module")"

# Real OpenNURBS reads the file at the path chosen, against the meshes of the same model.
"$WINE" "$build/bin/sehost.exe" --write-model part "$(winpath "$root")\\part.stl" >/dev/null &&
  "$WINE" "$build/bin/oracle_stl_expectations.exe" "$(winpath "$root")\\part.stl" "$(winpath "$root")\\part.3dm" 3 \
    "Pelorin for Solid Edge" "Pelorin for Solid Edge 20 version 1.0" &&
  mv "$root/part.3dm.json" "$out/Łódź.3dm.json" && node "$here/../oracle/check3dm.js" "$out/Łódź.3dm" ||
  fail "OpenNURBS did not read the file as written"

[ "$failures" -eq 0 ] && [ -z "${KEEP:-}" ] && rm -rf "$root" && echo "wide names: all checks passed"
exit $((failures > 0))
