#!/usr/bin/env bash
# The simulated host's scripted session with the registered Pelorin.dll, and the exported file
# read back by real OpenNURBS against the meshes of the same model.
# Usage: session_test.sh BUILD_DIR   (run by CTest inside scripts/wine-ctest)
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-env" "$build"
winpath() { "$WINE" winepath -w "$1" | tr -d '\r'; }
out="$build/session"
rm -rf "$out" && mkdir -p "$out"
dll="$(winpath "$build/bin")\\Pelorin.dll"

# A user's own model (--model-file): two solids in an ASCII file, which must stay as it was.
"$WINE" "$build/bin/sehost.exe" --write-model assembly "$(winpath "$out")\\user.stl" --ascii >/dev/null
user_sum=$(md5sum < "$out/user.stl")

"$WINE" regsvr32 /s "$dll" || { echo "FAIL: regsvr32 $dll"; exit 1; }
"$WINE" "$build/bin/sehost.exe" --session "$(winpath "$out")\\part.3dm" 2>/dev/null | tr -d '\r'
session=${PIPESTATUS[0]}
"$WINE" "$build/bin/sehost.exe" --session "$(winpath "$out")\\user.3dm" --model-file "$(winpath "$out")\\user.stl" \
  2>/dev/null | tr -d '\r'
user_session=${PIPESTATUS[0]}
[ "$(md5sum < "$out/user.stl")" = "$user_sum" ] || { echo "FAIL: the session changed the user's model"; user_session=1; }
# The same session with host calls failing: it goes through every step and keeps its checks.
"$WINE" "$build/bin/sehost.exe" --session "$(winpath "$out")\\failing.3dm" --fail SaveAs=DISP_E_EXCEPTION \
  --fail Version@3=RPC_E_DISCONNECTED 2>/dev/null | tr -d '\r' >"$out/failing.txt"
failing=${PIPESTATUS[0]}
cat "$out/failing.txt"
grep -q "The host could not complete the request." "$out/failing.txt" || { echo "FAIL: the host's reason was not shown"; failing=1; }
"$WINE" regsvr32 /s /u "$dll"

expect() {
  "$WINE" "$build/bin/oracle_stl_expectations.exe" "$(winpath "$out")\\$1.stl" "$(winpath "$out")\\$1.3dm" 3 \
    "Pelorin for Solid Edge" "Pelorin for Solid Edge 20 version 1.0" && rm "$out/$1.stl"
}
"$WINE" "$build/bin/sehost.exe" --write-model part "$(winpath "$out")\\part.stl" >/dev/null &&
  expect part && expect user && rm "$out/failing.txt" &&
  node "$here/../oracle/check3dm.js" "$out"
oracle=$?
[ "$session" -eq 0 ] && [ "$user_session" -eq 0 ] && [ "$failing" -eq 0 ] && [ "$oracle" -eq 0 ]
