#!/usr/bin/env bash
# The installer in a scratch Wine prefix: refused without administrator rights; a silent install
# whose files and registry entries the simulated host finds and runs its scripted session with;
# an upgrade in place; a silent uninstall after which the registry is as it was, except for what
# the add-in is documented to leave; and no file that Setup did not install is overwritten or
# deleted.
# Usage: installer_test.sh BUILD_DIR INSTALLER x64|x86 VERSION   (run by CTest inside scripts/wine-ctest)
set -uo pipefail
build=$(cd "$1" && pwd)
installer=$2 arch=$3 version=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/wine-env" "$build"

# A scratch 64-bit prefix for both installers: the 32-bit one meets what it meets on 64-bit Windows
# (Program Files (x86), the registry's 32-bit view). Its programs run with the build's own Wine
# loader ($WINE); the registry is read and exported by the 64-bit tools, which see both views.
# The prefix has its own wineserver, kept alive for the run and ended on every way out.
export WINEPREFIX="$build/installer-prefix"
unset WINEARCH
WINE64=/usr/lib/wine/wine64
stop_server() { "$WINESERVER" -k 2>/dev/null; }
trap stop_server EXIT
stop_server
rm -rf "$WINEPREFIX"
echo "== a scratch prefix: $WINEPREFIX"
env -u DISPLAY "$WINE64" wineboot -i >/dev/null 2>&1
env -u DISPLAY "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$WINESERVER" -w
"$WINESERVER" -p
"$WINE64" cmd /c exit 0 >/dev/null 2>&1

if [ "$arch" = x64 ]; then
  view=/reg:64 program_files='C:\Program Files' typelib_platform=win64 bits=64-bit
else
  view=/reg:32 program_files='C:\Program Files (x86)' typelib_platform=win32 bits=32-bit
fi
install_dir="$program_files\\Pelorin"
clsid='{8298E24A-F153-49E7-8919-A9E94FC9DE7F}'
class_key="HKCR\\CLSID\\$clsid"
libid='{D8FBFAF3-6891-4C76-AB75-0111793BF46C}'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
installed_files=(Pelorin.dll TLMIO.dll TLMGUI.dll Pelorin.chm)
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what="$1"; shift; if "$@"; then echo "ok: $what"; else fail "$what"; fi; }
unix() { "$WINE64" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows() { "$WINE64" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
query() { "$WINE64" reg query "$@" $view 2>/dev/null | tr -d '\r'; }
value() { query "$1" /v "$2" | awk -v n="$2" '$1 == n { $1 = ""; sub(/^ +/, ""); print }'; }
default_value() { query "$1" /ve | awk '$1 == "(Default)" { $1 = ""; sub(/^ +/, ""); print }'; }
key_exists() { "$WINE64" reg query "$1" $view >/dev/null 2>&1; }
key_absent() { ! key_exists "$1"; }
# The program and whatever it starts, to the end; message boxes printed and closed.
run() { "$WINE" "$build/bin/run_watched.exe" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
exits() {
  local expected="$1" output; shift
  output=$(run "$@")
  grep -qx "exit code $expected" <<<"$output" || { echo "$output"; return 1; }
}
same_as_built() { local f; for f in "${installed_files[@]}"; do cmp -s "$build/bin/$f" "$dir_unix/$f" || return 1; done; }
none_installed() { local f; for f in "${installed_files[@]}" Uninstall.exe; do [ ! -e "$dir_unix/$f" ] || return 1; done; }
snapshot() {
  rm -rf "$1" && mkdir -p "$1"
  "$WINE64" reg export HKLM "$(windows "$1")\\hklm.reg" /y >/dev/null 2>&1 &&
    "$WINE64" reg export HKU "$(windows "$1")\\hku.reg" /y >/dev/null 2>&1
}

echo "== another program's data where the add-in and Setup write"
"$WINE64" reg add "$uninstall_key\\OtherProgram" /v DisplayName /d 'Other Program' /f $view >/dev/null 2>&1
"$WINE64" reg add 'HKLM\SOFTWARE\Microsoft\Windows\Help' /v Other.hlp /d 'C:\Other' /f $view >/dev/null 2>&1
dir_unix=$(unix "$install_dir")

echo "== without administrator rights"
check "silent Setup exits 740 (elevation required)" exits 740 --unelevated "$installer" /S
shown=$(run --unelevated "$installer")
echo "$shown"
check "Setup says it needs administrator rights" grep -q "needs administrator rights" <<<"$shown"
check "nothing installed" test ! -e "$dir_unix"
check "nothing registered" key_absent "$class_key"

snapshot "$build/installer-registry/before"

echo "== silent install"
check "Setup /S exits 0" exits 0 "$installer" /S
check "the four files, as built, in $install_dir" same_as_built
check "and the uninstaller" test -f "$dir_unix/Uninstall.exe"
check "InprocServer32 names the installed DLL" test "$(default_value "$class_key\\InprocServer32")" = "REG_SZ $install_dir\\Pelorin.dll"
check "Help names the installed help file" test "$(value "$class_key\\Help" 409)" = "REG_SZ $install_dir\\Pelorin.chm"
check "the type library is registered from the installed DLL" \
  test "$(default_value "HKCR\\TypeLib\\$libid\\1.0\\409\\$typelib_platform")" = "REG_SZ $install_dir\\Pelorin.dll"
entry="$uninstall_key\\Pelorin"
check "listed as installed" test "$(value "$entry" DisplayName)" = "REG_SZ Pelorin for Solid Edge ($bits)"
check "its version" test "$(value "$entry" DisplayVersion)" = "REG_SZ $version"
check "its publisher" test "$(value "$entry" Publisher)" = "REG_SZ TALMIR"
check "its uninstaller" test "$(value "$entry" UninstallString)" = "REG_SZ \"$install_dir\\Uninstall.exe\""
# In KB: what the four files take; NSIS rounds each file up.
size_kb=$(( $(cat "${installed_files[@]/#/$dir_unix/}" | wc -c) / 1024 ))
estimated=$(value "$entry" EstimatedSize)
estimated_kb=$(( ${estimated#REG_DWORD } + 0 ))
check "its estimated size, $estimated_kb KB for $size_kb KB of files" \
  test "${estimated%% *}" = REG_DWORD -a "$estimated_kb" -ge "$size_kb" -a "$estimated_kb" -le $((size_kb + 4))

echo "== the simulated host finds the installed add-in and runs its session"
out="$build/installer-session"
rm -rf "$out" && mkdir -p "$out"
session=$("$WINE" "$build/bin/sehost.exe" --session "$(windows "$out")\\part.3dm" 2>/dev/null | tr -d '\r')
session_rc=$?
echo "$session"
check "the scripted session passes" test "$session_rc" -eq 0
check "with the add-in's server in $install_dir" grep -qF "server $install_dir\\Pelorin.dll" <<<"$session"
check "the export was written" test -s "$out/part.3dm"

echo "== an upgrade in place"
echo "damaged" >"$dir_unix/Pelorin.chm"
check "Setup /S over the installation exits 0" exits 0 "$installer" /S '/D=C:\Elsewhere'
check "installed where it was, the files as built" same_as_built
check "nowhere else" test ! -e "$(unix 'C:\Elsewhere')"
check "one entry, still naming that folder" test "$(value "$entry" InstallLocation)" = "REG_SZ $install_dir"
check "registered there" test "$(default_value "$class_key\\InprocServer32")" = "REG_SZ $install_dir\\Pelorin.dll"
# A file that cannot be replaced (in use while Solid Edge runs): a folder in its place here.
rm "$dir_unix/TLMGUI.dll" && mkdir "$dir_unix/TLMGUI.dll"
check "Setup /S fails when a file cannot be written" exits 2 "$installer" /S
rmdir "$dir_unix/TLMGUI.dll"
check "and once it can, repairs the installation" exits 0 "$installer" /S
check "the files as built" same_as_built

echo "== an uninstaller copied elsewhere removes nothing"
decoy_unix=$(unix 'C:\Decoy')
mkdir -p "$decoy_unix" && cp "$dir_unix"/{Uninstall.exe,Pelorin.dll,TLMIO.dll} "$decoy_unix/"
check "it exits" exits 0 'C:\Decoy\Uninstall.exe' /S
check "the files beside it stay" test -f "$decoy_unix/Pelorin.dll" -a -f "$decoy_unix/TLMIO.dll"
check "the installation stays" same_as_built
check "and stays registered" key_exists "$class_key"
rm -rf "$decoy_unix"

echo "== silent uninstall"
check "Uninstall /S exits 0" exits 0 "$install_dir\\Uninstall.exe" /S
check "no installed file left" none_installed
check "the folder removed" test ! -e "$dir_unix"
check "no class key" key_absent "$class_key"
check "no ProgID keys" key_absent 'HKCR\CPelorin.SEAddin'
check "no versioned ProgID key" key_absent 'HKCR\CPelorin.SEAddin.1'
check "no uninstall entry" key_absent "$entry"
check "the other program's entry stays" test "$(value "$uninstall_key\\OtherProgram" DisplayName)" = "REG_SZ Other Program"
check "the other program's help value stays" test "$(value 'HKLM\SOFTWARE\Microsoft\Windows\Help' Other.hlp)" = 'REG_SZ C:\Other'

snapshot "$build/installer-registry/after"
echo "== the registry as before, but for what the add-in leaves (its type library's registration), the"
echo "   uninstaller's temporary copy (Windows deletes it at the next restart), and the folder that the"
echo "   system's save dialog remembers for the host program"
check "no other difference" python3 "$here/compare_registry.py" "$build/installer-registry/before" \
  "$build/installer-registry/after" --may-add-key "\\\\Classes\\\\(Wow6432Node\\\\)?TypeLib\\\\$libid(\\\\|\$)" \
  --may-add-key '^HKEY_USERS\\[^\\]+\\Software\\Wine\\Temporary System Parameters(\\|$)' \
  --may-add-key '^HKEY_USERS\\[^\\]+\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32(\\|$)' \
  --may-schedule-delete '\\Temp\\~nsu[^\\]*\.tmp(\\|$)'

echo "== Setup does not overwrite a file it did not install"
tools_unix=$(unix 'C:\Tools')
mkdir -p "$tools_unix" && echo "another program's library" >"$tools_unix/TLMIO.dll"
check "Setup /S into a folder holding a TLMIO.dll fails" exits 2 "$installer" /S '/D=C:\Tools'
check "that file unchanged" test "$(cat "$tools_unix/TLMIO.dll")" = "another program's library"
check "nothing else installed there" test ! -e "$tools_unix/Pelorin.dll"
check "no uninstall entry" key_absent "$entry"

echo "== the uninstaller leaves a file it did not install"
check "Setup /S exits 0" exits 0 "$installer" /S
echo "the user's model" >"$dir_unix/part.3dm"
check "Uninstall /S exits 0" exits 0 "$install_dir\\Uninstall.exe" /S
check "no installed file left" none_installed
check "the user's file stays, and so the folder" test "$(cat "$dir_unix/part.3dm")" = "the user's model"
check "no uninstall entry" key_absent "$entry"

echo "== a folder whose name the ANSI code page cannot hold"
# No blanks: /D= takes the rest of the command line, unquoted.
wide_dir='C:\Łódź_Модуль\Ελλάδα_東京'
wide_unix=$(unix "$wide_dir")
# A REG_SZ value as `reg export` writes it (UTF-16), so that every letter survives: KEY NAME ("@": the default).
exported_value() {
  rm -f "$build/installer-value.reg"
  "$WINE64" reg export "$1" "$(windows "$build/installer-value.reg")" /y $view >/dev/null 2>&1 || return 0
  local name='"'$2'"'; [ "$2" = @ ] && name=@
  iconv -f UTF-16 -t UTF-8 "$build/installer-value.reg" | tr -d '\r' |
    awk -v n="$name=" 'index($0, n) == 1 { print substr($0, length(n) + 1); exit }' | sed 's/^"//; s/"$//; s/\\\\/\\/g'
  rm -f "$build/installer-value.reg"
}
check "Setup /S /D=$wide_dir exits 0" exits 0 "$installer" /S "/D=$wide_dir"
dir_unix=$wide_unix
check "the four files, as built, there" same_as_built
check "InprocServer32 names the DLL there" test "$(exported_value "$class_key\\InprocServer32" @)" = "$wide_dir\\Pelorin.dll"
check "Help names the help file there" test "$(exported_value "$class_key\\Help" 409)" = "$wide_dir\\Pelorin.chm"
session=$("$WINE" "$build/bin/sehost.exe" --session "$(windows "$out")\\wide.3dm" 2>/dev/null | tr -d '\r')
session_rc=$?
check "the scripted session passes with the add-in there" test "$session_rc" -eq 0
check "its server and help file there" grep -qF "server $wide_dir\\Pelorin.dll" <<<"$session"
check "Help opens the help file there" grep -qF "the shell was asked to open \"$wide_dir\\Pelorin.chm\"" <<<"$session"
check "Uninstall /S exits 0" exits 0 "$wide_dir\\Uninstall.exe" /S
check "no installed file left" none_installed
check "the folder removed" test ! -e "$wide_unix"
check "no class key" key_absent "$class_key"
check "no uninstall entry" key_absent "$entry"

echo "$failures failure(s)"
if [ "$failures" -eq 0 ]; then
  stop_server
  rm -rf "$WINEPREFIX" "$out" "$build/installer-registry"
fi
[ "$failures" -eq 0 ]
