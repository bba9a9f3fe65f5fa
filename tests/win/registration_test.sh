#!/usr/bin/env bash
# Registration of Pelorin.dll with regsvr32 under Wine, read back with `reg query`.
# Usage: registration_test.sh BUILD_DIR   (run by CTest inside scripts/wine-ctest)
set -uo pipefail
build=$(cd "$1" && pwd)
. "$(dirname "$0")/../../scripts/wine-env" "$build"
bin_unix="$build/bin"
bin=$("$WINE" winepath -w "$bin_unix" 2>/dev/null | tr -d '\r')
clsid='{8298E24A-F153-49E7-8919-A9E94FC9DE7F}'
class_key="HKCR\\CLSID\\$clsid"
libid='{D8FBFAF3-6891-4C76-AB75-0111793BF46C}'
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what="$1"; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }
# check_equal WHAT ACTUAL EXPECTED: a mismatch shows both.
check_equal() { if [ "$2" = "$3" ]; then echo "ok: $1"; else fail "$1: found [$2], expected [$3]"; fi; }
query() { "$WINE" reg query "$@" 2>/dev/null | tr -d '\r'; }
regsvr() { "$WINE" regsvr32 /s "$@" >/dev/null 2>&1; }
# One value's "TYPE DATA" as reg query prints it: query KEY NAME
value() { query "$1" /v "$2" | awk -v n="$2" '$1 == n { $1 = ""; sub(/^ +/, ""); print }'; }
default_value() { query "$1" /ve | awk '$1 == "(Default)" { $1 = ""; sub(/^ +/, ""); print }'; }
key_exists() { "$WINE" reg query "$1" >/dev/null 2>&1; }
subkeys() { query "$1" | grep '^HKEY_' | sed 's|^.*\\||' | sort; }

unregister_all() { regsvr /u "$1\\Pelorin.dll"; }
wpath() { "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
# One REG_SZ value of a key ("@": the default value) as `reg export` writes it: UTF-16, so
# letters beyond ASCII survive whatever the console's code page. Backslashes come unescaped.
exported_value() {
  rm -f "$build/value.reg"
  if ! "$WINE" reg export "$1" "$(wpath "$build/value.reg")" /y >"$build/value.log" 2>&1; then
    echo "reg export $1 failed: $(tr -d '\r' <"$build/value.log")" >&2
    return 0
  fi
  local name='"'$2'"'; [ "$2" = @ ] && name=@
  iconv -f UTF-16 -t UTF-8 "$build/value.reg" | tr -d '\r' | awk -v n="$name=" 'index($0, n) == 1 { print substr($0, length(n) + 1); exit }' \
    | sed 's/^"//; s/"$//; s/\\\\/\\/g'
}

# A clean start: nothing of an earlier run left.
unregister_all "$bin"

echo "== register (user locale 1033)"
check "regsvr32 exits 0" regsvr "$bin\\Pelorin.dll"
check "class default" test "$(default_value "$class_key")" = "REG_SZ Solid Edge Addin Class"
check "display name under 409" test "$(value "$class_key" 409)" = "REG_SZ Pelorin for Solid Edge"
check "AutoConnect REG_DWORD 1" test "$(value "$class_key" AutoConnect)" = "REG_DWORD 0x1"
summary=$(value "$class_key\\Summary" 409)
check "summary" test "${summary#REG_SZ Rhinoceros/OpenNURBS 3DM file export add-in for Solid Edge}" != "$summary"
check "help is the chm beside the module" test "$(value "$class_key\\Help" 409)" = "REG_SZ $bin\\Pelorin.chm"
check "InprocServer32" test "$(default_value "$class_key\\InprocServer32")" = "REG_SZ $bin\\Pelorin.dll"
check "ThreadingModel" test "$(value "$class_key\\InprocServer32" ThreadingModel)" = "REG_SZ Apartment"
check "ProgID" test "$(default_value "$class_key\\ProgID")" = "REG_SZ CPelorin.Solid Edge Addin.1"
check "VersionIndependentProgID" test "$(default_value "$class_key\\VersionIndependentProgID")" = "REG_SZ CPelorin.Solid Edge Addin"
check "Programmable exists, empty" test "$(key_exists "$class_key\\Programmable" && query "$class_key\\Programmable" | grep -c .)" = 0
check "implemented category" key_exists "$class_key\\Implemented Categories\\{26B1D2D1-2B03-11D2-B589-080036E8B802}"
expected_envs=$(printf '%s\n' '{08244193-B78D-11D2-9216-00C04F79BE98}' '{1661432A-489C-4714-B1B2-61E85CFD0B71}' \
  '{26618395-09D6-11D1-BA07-080036230602}' '{26618396-09D6-11D1-BA07-080036230602}' '{26618397-09D6-11D1-BA07-080036230602}' \
  '{26618398-09D6-11D1-BA07-080036230602}' '{2C3C2A72-3A4A-471D-98B5-E3A8CFA4A2BF}' '{7313526A-276F-11D4-B64E-00C04F79B2BF}' \
  '{9CBF2809-FF80-4DBC-98F2-B82DABF3530F}' '{D9B0BB85-3A6C-4086-A0BB-88A1AAD57A58}' | sort)
check "ten environment categories, no values" test "$(subkeys "$class_key\\Environment Categories")" = "$expected_envs" \
  -a "$(query "$class_key\\Environment Categories" | grep -c REG_)" = 0
check "ProgID key" test "$(default_value 'HKCR\CPelorin.SEAddin.1\CLSID')" = "REG_SZ $clsid"
check "CurVer" test "$(default_value 'HKCR\CPelorin.SEAddin\CurVer')" = "REG_SZ CPelorin.Solid Edge Addin.1"
check "WinHelp folders" test "$(value 'HKLM\SOFTWARE\Microsoft\Windows\Help' CPelorin.hlp)" = 'REG_SZ C:\WINDOWS\Help' \
  -a "$(value 'HKLM\SOFTWARE\Microsoft\Windows\Help' CPelorin.cnt)" = 'REG_SZ C:\WINDOWS\Help'
check "type library registered ($WINE_ARCH)" test "$(default_value "HKCR\\TypeLib\\$libid\\1.0\\409\\$WINE_ARCH")" = "REG_SZ $bin\\Pelorin.dll"
first=$(query "$class_key" /s)

echo "== register again"
check "regsvr32 exits 0" regsvr "$bin\\Pelorin.dll"
check "the same class key, once" test "$(query "$class_key" /s)" = "$first"

echo "== register under user locale 1031"
check "regsvr32 exits 0" env LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 "$WINE" regsvr32 /s "$bin\\Pelorin.dll"
check "display name under 407" test "$(value "$class_key" 407)" = "REG_SZ Pelorin for Solid Edge"
check "no 409 left" test -z "$(value "$class_key" 409)"
check "help under 407" test "$(value "$class_key\\Help" 407)" = "REG_SZ $bin\\Pelorin.chm"

echo "== unregister"
check "regsvr32 /u exits 0" regsvr /u "$bin\\Pelorin.dll"
check "class key gone" bash -c "! '$WINE' reg query '$class_key' >/dev/null 2>&1"
check "ProgID keys gone" bash -c "! '$WINE' reg query 'HKCR\\CPelorin.SEAddin' >/dev/null 2>&1 && ! '$WINE' reg query 'HKCR\\CPelorin.SEAddin.1' >/dev/null 2>&1"
check "type library stays registered" key_exists "HKCR\\TypeLib\\$libid\\1.0"

echo "== unregister what is not registered"
"$WINE" reg export 'HKCR\CLSID' "$(winepath_out=$("$WINE" winepath -w "$build/hkcr-before.reg" | tr -d '\r'); echo "$winepath_out")" /y >/dev/null 2>&1
check "regsvr32 /u exits 0" regsvr /u "$bin\\Pelorin.dll"
"$WINE" reg export 'HKCR\CLSID' "$("$WINE" winepath -w "$build/hkcr-after.reg" | tr -d '\r')" /y >/dev/null 2>&1
check "nothing changed" cmp -s "$build/hkcr-before.reg" "$build/hkcr-after.reg"

echo "== another program's data in every key that registration touches"
# Registered once first: the type library stays registered, so it is there before and after.
regsvr "$bin\\Pelorin.dll"; regsvr /u "$bin\\Pelorin.dll"
help_key='HKLM\SOFTWARE\Microsoft\Windows\Help'
category_key='HKCR\Component Categories\{26B1D2D1-2B03-11D2-B589-080036E8B802}'
kept_keys=('HKCR\CPelorin.SEAddin.1' 'HKCR\CPelorin.SEAddin' "$help_key" "HKCR\\TypeLib\\$libid" "$category_key" 'HKCR\CLSID')
others_values=(  # key, value name ("" for the default value), data
  'HKCR\CPelorin.SEAddin.1' EditFlags other      'HKCR\CPelorin.SEAddin.1\Insertable' '' other
  'HKCR\CPelorin.SEAddin.1\CLSID' Other other    'HKCR\CPelorin.SEAddin' FriendlyTypeName other
  'HKCR\CPelorin.SEAddin\shell\open' '' other    'HKCR\CPelorin.SEAddin\CurVer' Other other
  "$help_key" Other.hlp 'C:\Other'               "$help_key" Other.cnt 'C:\Other'
  "HKCR\\TypeLib\\$libid" Other other            "HKCR\\TypeLib\\$libid\\2.0" '' 'Other library'
  "$category_key" 409 'Solid Edge AddIn'         "$category_key\\Other" '' other
  'HKCR\CLSID' Other other
)
for ((i = 0; i < ${#others_values[@]}; i += 3)); do
  key=${others_values[i]} name=${others_values[i + 1]} data=${others_values[i + 2]}
  if [ -n "$name" ]; then "$WINE" reg add "$key" /v "$name" /d "$data" /f >/dev/null 2>&1
  else "$WINE" reg add "$key" /ve /d "$data" /f >/dev/null 2>&1; fi
done
export_kept() {
  for i in "${!kept_keys[@]}"; do
    rm -f "$build/kept-$i-$1.reg"
    "$WINE" reg export "${kept_keys[i]}" "$(wpath "$build/kept-$i-$1.reg")" /y >/dev/null 2>&1 ||
      echo "note: reg export of ${kept_keys[i]} ($1) failed"
  done
}
export_kept before
check "regsvr32 exits 0" regsvr "$bin\\Pelorin.dll"
check "registered over the other program's data" test "$(value "$help_key" CPelorin.hlp)" = 'REG_SZ C:\WINDOWS\Help' \
  -a "$(default_value 'HKCR\CPelorin.SEAddin.1\CLSID')" = "REG_SZ $clsid"
check "regsvr32 /u exits 0" regsvr /u "$bin\\Pelorin.dll"
export_kept after
# Byte for byte; a difference is printed, in UTF-8.
same_export() {
  cmp -s "$1" "$2" && return 0
  diff <(iconv -f UTF-16 -t UTF-8 "$1") <(iconv -f UTF-16 -t UTF-8 "$2") | head -20
  return 1
}
for i in "${!kept_keys[@]}"; do
  check "${kept_keys[i]} as it was, byte for byte" same_export "$build/kept-$i-before.reg" "$build/kept-$i-after.reg"
done
check "class key gone" bash -c "! '$WINE' reg query '$class_key' >/dev/null 2>&1"
# The other program goes again.
for key in 'HKCR\CPelorin.SEAddin.1' 'HKCR\CPelorin.SEAddin' "$help_key\\Other" "HKCR\\TypeLib\\$libid\\2.0" \
           "$category_key"; do
  "$WINE" reg delete "$key" /f >/dev/null 2>&1
done
for key_and_name in "$help_key|Other.hlp" "HKCR\\TypeLib\\$libid|Other" 'HKCR\CLSID|Other'; do
  "$WINE" reg delete "${key_and_name%|*}" /v "${key_and_name#*|}" /f >/dev/null 2>&1
done

echo "== module folders as users have them"
# Folder (below the build folder) and file name of the module; the help file lies beside it.
# The last one's letters are beyond the ANSI code page (1252): Latin-extended, Cyrillic, Greek, CJK.
placements=("O'Brien add-ins" Pelorin.dll  "Program Files/Konstruktion Müller/Pelorin" Pelorin.dll
            "Renamed copy" "Pelorin Export.dll"  "Łódź/Модуль Ελλάδα 東京" Pelorin.dll)
for ((i = 0; i < ${#placements[@]}; i += 2)); do
  folder_unix="$build/${placements[i]}" dll=${placements[i + 1]}
  echo "-- $folder_unix/$dll"
  rm -rf "$build/${placements[i]%%/*}" && mkdir -p "$folder_unix"
  cp "$bin_unix"/TLMIO.dll "$bin_unix"/TLMGUI.dll "$bin_unix"/Pelorin.chm "$folder_unix"/
  cp "$bin_unix"/Pelorin.dll "$folder_unix/$dll"
  folder="Z:${folder_unix//\//\\}"
  check "regsvr32 exits 0" regsvr "$folder\\$dll"
  check_equal "InprocServer32 spelled as the file system does" "$(exported_value "$class_key\\InprocServer32" @)" "$folder\\$dll"
  check_equal "help beside that module" "$(exported_value "$class_key\\Help" 409)" "$folder\\Pelorin.chm"
  check "regsvr32 /u exits 0" regsvr /u "$folder\\$dll"
  check "class key gone" bash -c "! '$WINE' reg query '$class_key' >/dev/null 2>&1"
  rm -rf "$build/${placements[i]%%/*}"
done

rm -f "$build"/kept-*.reg "$build/value.reg"
echo "$failures failure(s)"
[ "$failures" -eq 0 ]
