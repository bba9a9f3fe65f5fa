#!/usr/bin/env bash
# End to end under Wine: Export through the simulated host and the registered add-in against
# stl23dm.exe on the same fixtures, in one run (see bench/README.md, "End to end under Wine").
#   bench/end_to_end_wine.sh [--sizes 1M,4M] [--runs 3] [--big-runs 1]
# Uses the win64 build (build/win64, built first) and the native build's fixture writer;
# BENCH_FIXTURES picks the fixture folder (default build/bench-fixtures). The table goes to
# stdout and to build/win64/bench-end-to-end.md.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/win64"
fixtures=${BENCH_FIXTURES:-$here/build/bench-fixtures}
sizes=1M,4M
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes=$2; args+=("$1" "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

cmake --build "$here/build/native" -j2 --target bench_make_fixtures >/dev/null
cmake --build "$build" -j2 --target Pelorin sehost stl23dm >/dev/null
"$here/build/native/bin/bench_make_fixtures" "$fixtures" ${sizes//,/ } >&2
. "$here/scripts/wine-env" "$build"
"$WINESERVER" -k 2>/dev/null || true
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$WINESERVER" -p; "$WINE" cmd /c exit 0 >/dev/null 2>&1
  python3 "$1/bench/end_to_end_wine.py" --build "$2" --fixtures "$3" "${@:4}"; rc=$?
  "$WINESERVER" -k; exit $rc' bench "$here" "$build" "$fixtures" "${args[@]}" | tee "$build/bench-end-to-end.md"
