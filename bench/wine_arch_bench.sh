#!/usr/bin/env bash
# The Windows converters side by side under Wine: the x86_64 stl23dm.exe (64-bit Wine) and the i686
# one (32-bit Wine), on the same fixtures in the same run, runs interleaved. Prints a Markdown table
# of median read and write times (the converter's own figures) and the i686/x86_64 ratios.
#   bench/wine_arch_bench.sh [--sizes 1M,4M] [--runs 3]
# Needs the native build (fixtures), build/win64 and build/win32, and a machine that runs 32-bit
# programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sizes=1M runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--sizes 1M,4M] [--runs N]" >&2; exit 2 ;;
  esac
done
reason=$("$root/scripts/can-run-32bit") || { echo "wine_arch_bench: $reason" >&2; exit 1; }
fixtures=${BENCH_FIXTURES:-$root/build/bench/bench-fixtures}
work=$root/build/bench/arch-work
mkdir -p "$work"
"$root/build/native/bin/bench_make_fixtures" "$fixtures" ${sizes//,/ } >&2

# One wineserver a prefix for the whole run, so no run pays for starting Wine's services.
for arch in win64 win32; do
  (. "$root/scripts/wine-env" "$root/build/$arch" >/dev/null; "$WINESERVER" -p; "$WINE" cmd /c exit 0 >/dev/null 2>&1)
done
trap 'for arch in win64 win32; do (. "$root/scripts/wine-env" "$root/build/$arch"; "$WINESERVER" -k); done 2>/dev/null' EXIT

# convert ARCH STL: prints "READ WRITE" in seconds, as the converter reports them.
convert() {
  local arch=$1 stl=$2 report
  report=$(. "$root/scripts/wine-env" "$root/build/$arch" >/dev/null
           "$WINE" "$root/build/$arch/bin/stl23dm.exe" "$stl" "$work/out-$arch.3dm" 2>&1 | tr -d '\r')
  sed -n 's/.*; read \([0-9.]*\) s, write \([0-9.]*\) s.*/\1 \2/p' <<<"$report" | grep . ||
    echo "wine_arch_bench: $arch $(basename "$stl") failed: $report" >&2
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs."
echo
echo "| fixture | x86_64 read | i686 read | ratio | x86_64 write | i686 write | ratio |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for size in ${sizes//,/ }; do
  for shape in torus gear; do
    for format in bin ascii; do
      stl="$fixtures/${shape}_${size}.${format}.stl"
      [ -f "$stl" ] || continue
      : >"$work/win64.txt"; : >"$work/win32.txt"
      for ((run = 1; run <= runs; ++run)); do
        for arch in win64 win32; do convert "$arch" "$stl" >>"$work/$arch.txt"; done
      done
      r64=$(cut -d' ' -f1 "$work/win64.txt" | median) r32=$(cut -d' ' -f1 "$work/win32.txt" | median)
      w64=$(cut -d' ' -f2 "$work/win64.txt" | median) w32=$(cut -d' ' -f2 "$work/win32.txt" | median)
      awk -v f="${shape}_${size}.${format}" -v r64="$r64" -v r32="$r32" -v w64="$w64" -v w32="$w32" \
        'BEGIN { printf "| %s | %.3f s | %.3f s | %.2f | %.3f s | %.3f s | %.2f |\n", f, r64, r32, r32 / r64, w64, w32, w32 / w64 }'
    done
  done
done
rm -rf "$work"
