#!/usr/bin/env bash
# The 32-bit converter on models larger than its address space: a header announcing more facets than
# it can hold is refused from the header; a file just under that count, whose corners are all
# distinct, runs out of memory while reading. Both end with a clear error and exit 1, no crash and
# no output file. The two files (about 1.4 GB each) are removed afterwards.
# Usage: memory_limit_test.sh BUILD32   (run by CTest inside scripts/wine-ctest BUILD32)
set -uo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/../../scripts/wine-env" "$build"
out="$build/memory_limit"
rm -rf "$out" && mkdir -p "$out"
trap 'rm -rf "$out"' EXIT
# The reader's limit in a 32-bit process: SIZE_MAX / 160 bytes a facet.
limit=26843545
failures=0

# expect_refusal NAME MESSAGE_PATTERN
expect_refusal() {
  local name="$1" pattern="$2"
  "$WINE" "$build/bin/stl23dm.exe" "$out/$name.stl" "$out/$name.3dm" >"$out/$name.out" 2>"$out/$name.err"
  local rc=$?
  local message; message=$(tr -d '\r' <"$out/$name.err")
  if [ $rc -eq 1 ] && grep -Eq "$pattern" <<<"$message" && [ ! -e "$out/$name.3dm" ] &&
     [ -z "$(find "$out" -name "$name.3dm*")" ]; then
    echo "ok: $name: $message"
  else
    echo "FAIL: $name: exit $rc, message: $message, left: $(cd "$out" && ls)"
    failures=$((failures + 1))
  fi
  rm -f "$out/$name.stl"
}

# Up to 4 GB of address space under 64-bit Windows, not 2 GB.
if grep -q "large address aware" <<<"$(i686-w64-mingw32-objdump -p "$build/bin/stl23dm.exe")"; then
  echo "ok: stl23dm.exe is large-address-aware"
else
  echo "FAIL: stl23dm.exe is not large-address-aware"
  failures=$((failures + 1))
fi

"$WINE" "$build/bin/stl_fixture_writer.exe" announce "$out/announced.stl" $((limit + 1000000)) || exit 1
expect_refusal announced "more than this program can hold in memory"

"$WINE" "$build/bin/stl_fixture_writer.exe" distinct "$out/distinct.stl" $((limit - 1000)) || exit 1
expect_refusal distinct "more than this program can hold in memory|[Nn]ot enough memory"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
