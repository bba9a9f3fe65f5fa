#!/usr/bin/env bash
# The x86_64 and the i686 stl23dm.exe convert the same STL files into the same archives: meshes,
# vertices, normals and faces equal bit for bit as real OpenNURBS reads them back (the archives
# themselves differ in the writing time and in random object identifiers).
# Inputs: the bundled sample (ASCII) and a generated torus large enough for the reader's and the
# writer's second threads.
# Usage: arch_parity_test.sh BUILD32 BUILD64 SAMPLE.stl   (run by CTest inside scripts/wine-ctest BUILD32)
set -uo pipefail
build32=$(cd "$1" && pwd) build64=$(cd "$2" && pwd) sample="$3"
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../../scripts"
[ -x "$build64/bin/stl23dm.exe" ] || { echo "FAIL: no x86_64 converter in $build64/bin"; exit 1; }
out="$build32/arch_parity"
rm -rf "$out" && mkdir -p "$out"
. "$scripts/wine-env" "$build32"
"$WINE" "$build32/bin/stl_fixture_writer.exe" torus "$out/torus.stl" 500 200 || { echo "FAIL: torus"; exit 1; }
cp "$sample" "$out/sample.stl"

failures=0
for stl in "$out/sample.stl" "$out/torus.stl"; do
  name=$(basename "${stl%.stl}")
  "$WINE" "$build32/bin/stl23dm.exe" "$stl" "$out/${name}_i686.3dm" | tr -d '\r' || { echo "FAIL: i686 $name"; failures=$((failures + 1)); continue; }
  "$scripts/wine-run" "$build64" "$build64/bin/stl23dm.exe" "$stl" "$out/${name}_x86_64.3dm" | tr -d '\r' \
    || { echo "FAIL: x86_64 $name"; failures=$((failures + 1)); continue; }
  digest64=$(node "$here/../oracle/mesh_digest.js" "$out/${name}_x86_64.3dm")
  digest32=$(node "$here/../oracle/mesh_digest.js" "$out/${name}_i686.3dm")
  if [ -n "$digest64" ] && [ "$digest64" = "$digest32" ]; then
    echo "ok: $name: the same meshes: $digest32"
  else
    echo "FAIL: $name: x86_64 gives [$digest64], i686 gives [$digest32]"
    failures=$((failures + 1))
  fi
done
rm -rf "$out"
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
