#!/usr/bin/env bash
# The Windows installer under Wine, in a Wine prefix of the test's own, run silently as a user
# would from a script; what it leaves is checked, not its exit status.
#   windows_installer_e2e.sh INSTALLER PROBE_EXE DEFAULTS_FOLDER WORK
# For the current user (/S /PATH): the program folder under %LOCALAPPDATA%\Programs holds the
# programs, their default files as the build wrote them and the sample; its converter
# converts a scene and writes nothing beside itself; the Start-menu entry, the "Open with"
# registration (never the default), the "Convert to HTML page" verb (whose console waits
# after a failure) and the uninstaller's entry exist under HKCU, and nothing under HKLM; the
# folder ends the user's PATH; both programs' version information, manifests and icons read
# back, and the installer asks for no administrator rights. The silent uninstaller, waited
# for, removes its files, edited or not, leaves a page the user wrote and the folder holding it,
# gives the PATH back as it was and leaves no registry key of its own. Then into a folder of
# its own (/D=) with a PATH too long to change: the PATH stays as it was, and the uninstaller
# leaves no folder. Last for everyone (/ALLUSERS, as an administrator): into Program Files,
# registered under HKLM alone, and uninstalled as cleanly.
set -euo pipefail

installer=$1
probe=$2
defaults=$3
work=$4
wine_sh="$(cd "$(dirname "$0")/.." && pwd)/cmake/wine.sh"
version_pattern='^[0-9]+\.[0-9]+(\.[0-9]+)?$'

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

for tool in wine wineserver iconv; do
  command -v "$tool" >/dev/null || {
    echo "skipped: $tool is not installed"
    exit 77
  }
done

rm -rf "$work"
mkdir -p "$work"
prefix="$work/wineprefix"
trap 'sh "$wine_sh" "$prefix" --stop' EXIT
in_wine() {
  sh "$wine_sh" "$prefix" "$@"
}

# A value of a registry key, or nothing when there is none; (Default) for the key's own.
reg_value() {
  local key=$1 name=$2 line option=(/v "$2")
  [ "$name" != "(Default)" ] || option=(/ve)
  in_wine reg query "$key" "${option[@]}" 2>/dev/null | tr -d '\r' | while IFS= read -r line; do
    case $line in
      "    $name    REG_"*)
        line=${line#"    $name    REG_"}
        printf '%s\n' "${line#*    }"
        ;;
    esac
  done
}

expect_value() {
  local actual
  actual=$(reg_value "$1" "$2")
  [ "$actual" = "$3" ] || fail "$1 [$2] is '$actual', not '$3'"
}

# The registry under ROOT as text, one file: KEY LABEL.
export_registry() {
  in_wine regedit /E "$work/$2.reg" "$1"
  iconv -f UTF-16LE -t UTF-8 "$work/$2.reg" | tr -d '\r' >"$work/$2.txt"
}

unix_path() {
  in_wine winepath -u "$1" 2>/dev/null | tr -d '\r'
}

files_under() {
  (cd "$1" && find . -type f | sort)
}

# The uninstaller of FOLDER as its entry KEY names it, waited for: run from a copy, with _?=
# for the folder, as it runs itself once it has copied itself away.
uninstall() {
  local command options
  command=$(reg_value "$2" QuietUninstallString)
  [[ $command == "\"$1\\Uninstall.exe\" /S"* ]] || fail "the quiet uninstaller is '$command'"
  options=${command#"\"$1\\Uninstall.exe\" "}
  cp "$(unix_path "$1")/Uninstall.exe" "$work/uninstall-copy.exe"
  run_command_line "\"$(in_wine winepath -w "$work/uninstall-copy.exe" | tr -d '\r')\" $options _?=$1" >/dev/null
  rm "$work/uninstall-copy.exe"
}

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VELMORA'
classes='HKCU\Software\Classes'
shipped=$(printf './%s\n' README.txt Sample/velmora.pov Uninstall.exe keywords.txt operators.txt \
  velmora-convert.exe velmora-site.css velmora.css velmora.exe | sort)

in_wine --start
in_wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\Tools;%SystemRoot%' /f >/dev/null
export_registry HKEY_LOCAL_MACHINE machine-before
export_registry HKEY_CURRENT_USER user-before

# --- For the current user, into the user's programs folder, the PATH asked for.
in_wine "$installer" /S /PATH || true
folder=$(in_wine cmd /c 'echo %LOCALAPPDATA%\Programs\VELMORA' | tr -d '\r')
unix_folder=$(unix_path "$folder")
[ -d "$unix_folder" ] || fail "nothing installed at $folder"
[ "$(files_under "$unix_folder")" = "$shipped" ] ||
  fail "the program folder holds $(files_under "$unix_folder")"
for file in keywords.txt operators.txt velmora.css velmora-site.css; do
  cmp -s "$defaults/$file" "$unix_folder/$file" || fail "the installed $file is not the default"
done

mkdir -p "$work/scenes"
cp "$unix_folder/Sample/velmora.pov" "$work/scenes/ball.pov"
in_wine "$folder\\velmora-convert.exe" "$work/scenes/ball.pov" ||
  fail "the installed converter failed on a scene"
grep -q 'class="POVkeyword">sphere<' "$work/scenes/ball.pov.html" ||
  fail "the installed converter's page shows no keyword span"
[ "$(files_under "$unix_folder")" = "$shipped" ] || fail "a conversion wrote into the program folder"

start_menu=$(in_wine cmd /c 'echo %APPDATA%\Microsoft\Windows\Start Menu\Programs' | tr -d '\r')
[ -s "$(unix_path "$start_menu")/VELMORA.lnk" ] || fail "no Start-menu entry VELMORA.lnk"

window="\"$folder\\velmora.exe\" \"%1\""
expect_value "$classes\\VELMORA.Scene\\shell\\open\\command" "(Default)" "$window"
expect_value "$classes\\VELMORA.Scene\\shell\\open" "(Default)" "Open with VELMORA"
expect_value "$classes\\Applications\\velmora.exe\\shell\\open\\command" "(Default)" "$window"
for extension in .pov .inc; do
  expect_value "$classes\\$extension\\OpenWithProgids" VELMORA.Scene ""
  expect_value "$classes\\$extension" "(Default)" "(value not set)"  # no default taken
  verb="$classes\\SystemFileAssociations\\$extension\\shell\\VELMORA.Convert"
  expect_value "$verb" "(Default)" "Convert to HTML page"
  expect_value "$verb" MultiSelectModel Document  # a run a selected file
  command=$(reg_value "$verb\\command" "(Default)")
  [[ $command == *"\"$folder\\velmora-convert.exe\" \"%1\""* ]] ||
    fail "the verb on $extension runs '$command'"
done

# Runs a Windows command line as it is, from a batch file, since Wine would quote each
# argument it is given anew; what it prints.
run_command_line() {
  printf '@%s\r\n' "$1" >"$work/command.bat"
  { in_wine cmd /c "$work/command.bat" </dev/null 2>&1 || true; } | tr -d '\r'
}

# Explorer starts the verb's command with %1 the selected file: a page beside the scene;
# after a failure the console waits for a key.
run_verb() {
  run_command_line "${command//%1/$(in_wine winepath -w "$1" | tr -d '\r')}"
}
rm "$work/scenes/ball.pov.html"
run_verb "$work/scenes/ball.pov" >/dev/null
[ -s "$work/scenes/ball.pov.html" ] || fail "the verb wrote no page beside the scene"
output=$(run_verb "$work/scenes/missing.pov")
[[ $output == *"missing.pov"*"(error 53)"* && $output == *"Press any key"* ]] ||
  fail "after a failure the verb's console says '$output'"

expect_value "$uninstall_key" DisplayName "VELMORA $(reg_value "$uninstall_key" DisplayVersion)"
[[ $(reg_value "$uninstall_key" DisplayVersion) =~ $version_pattern ]] ||
  fail "the uninstaller's entry gives no version"
expect_value "$uninstall_key" UninstallString "\"$folder\\Uninstall.exe\""
expect_value 'HKCU\Environment' Path "C:\\Tools;%SystemRoot%;$folder"
export_registry HKEY_LOCAL_MACHINE machine-installed
diff "$work/machine-before.txt" "$work/machine-installed.txt" >&2 ||
  fail "an install for the current user wrote under HKEY_LOCAL_MACHINE"

# Version information and manifests, as the system reads them.
version=$(reg_value "$uninstall_key" DisplayVersion)
numbers="$version.0.0"
numbers=$(cut -d. -f1-4 <<<"$numbers")
for program in velmora velmora-convert; do
  info=$(in_wine "$probe" version "$folder\\$program.exe" | tr -d '\r')
  mapfile -t lines <<<"$info"
  [ "${lines[0]}" = "$numbers" ] && [ "${lines[1]}" = "$numbers" ] &&
    [ "${lines[2]}" = VELMORA ] && [ -n "${lines[3]}" ] &&
    [ "${lines[4]}" = "$version" ] && [ "${lines[5]}" = "$version" ] ||
    fail "$program.exe's version information: $info"
  manifest=$(in_wine "$probe" manifest "$folder\\$program.exe")
  [[ $manifest == *'<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>'* ]] ||
    fail "$program.exe's manifest is not long-path aware"
  [ "$(in_wine "$probe" icon "$folder\\$program.exe" | tr -d '\r' | sort -n | head -n 1)" = 16 ] ||
    fail "$program.exe has no icon with a 16-pixel image"
done
manifest=$(in_wine "$probe" manifest "$folder\\velmora.exe")
[[ $manifest == *"Microsoft.Windows.Common-Controls"*'version="6.0.0.0"'* &&
  $manifest == *"<dpiAwareness"*">PerMonitorV2"* ]] ||
  fail "velmora.exe's manifest gives no common controls v6 or per-monitor DPI awareness"
manifest=$(in_wine "$probe" manifest "$(in_wine winepath -w "$installer" | tr -d '\r')")
[[ $manifest == *'<requestedExecutionLevel level="asInvoker"'* ]] ||
  fail "the installer asks for other rights than the user's: $manifest"

# The user edits a default file, deletes another (the next start writes it again) and writes
# a page beside the sample; the uninstaller removes what it installed and keeps the page.
echo '.POVkeyword { color: red }' >>"$unix_folder/velmora.css"
rm "$unix_folder/keywords.txt"
in_wine "$folder\\velmora-convert.exe" "$folder\\Sample\\velmora.pov" || fail "no page beside the sample"
[ -s "$unix_folder/keywords.txt" ] || fail "the converter did not write keywords.txt again"
uninstall "$folder" "$uninstall_key"
[ "$(files_under "$unix_folder")" = "./Sample/velmora.pov.html" ] ||
  fail "the uninstaller left $(files_under "$unix_folder")"
[ ! -e "$(unix_path "$start_menu")/VELMORA.lnk" ] || fail "the Start-menu entry is left"
export_registry HKEY_CURRENT_USER user-after
diff "$work/user-before.txt" "$work/user-after.txt" >&2 ||
  fail "the uninstaller left the registry of the user changed"
rm -r "$unix_folder"

# --- Into a folder of its own, with a PATH longer than the installer can hold.
long_path="C:\\Tools$(printf ';C:\\Folder%04d' $(seq 1 120))"
in_wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$long_path" /f >/dev/null
own='C:\VELMORA here'
run_command_line "\"$(in_wine winepath -w "$installer" | tr -d '\r')\" /S /PATH /D=$own" >/dev/null
[ "$(files_under "$(unix_path "$own")")" = "$shipped" ] || fail "nothing installed at $own"
expect_value 'HKCU\Environment' Path "$long_path"
uninstall "$own" "$uninstall_key"
[ ! -e "$(unix_path "$own")" ] || fail "the uninstaller left $own: $(files_under "$(unix_path "$own")")"
expect_value 'HKCU\Environment' Path "$long_path"
[ -z "$(reg_value "$uninstall_key" DisplayName)" ] || fail "the uninstaller's entry is left"

# --- For everyone (the test runs as an administrator), into Program Files and HKLM.
export_registry HKEY_CURRENT_USER user-before-everyone
in_wine "$installer" /S /ALLUSERS || true
everyone=$(in_wine cmd /c 'echo %ProgramW6432%\VELMORA' | tr -d '\r')
[ "$(files_under "$(unix_path "$everyone")")" = "$shipped" ] || fail "nothing installed at $everyone"
machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VELMORA'
expect_value "$machine_key" UninstallString "\"$everyone\\Uninstall.exe\" /ALLUSERS"
expect_value 'HKLM\Software\Classes\VELMORA.Scene\shell\open\command' "(Default)" \
  "\"$everyone\\velmora.exe\" \"%1\""
all_users_menu=$(in_wine cmd /c 'echo %ProgramData%\Microsoft\Windows\Start Menu\Programs' | tr -d '\r')
[ -s "$(unix_path "$all_users_menu")/VELMORA.lnk" ] || fail "no Start-menu entry for everyone"
in_wine "$everyone\\velmora-convert.exe" "$work/scenes/ball.pov" || fail "the converter failed"
[ "$(files_under "$(unix_path "$everyone")")" = "$shipped" ] ||
  fail "a conversion wrote into the program folder in Program Files"
export_registry HKEY_CURRENT_USER user-everyone
diff "$work/user-before-everyone.txt" "$work/user-everyone.txt" >&2 ||
  fail "an install for everyone wrote under HKEY_CURRENT_USER"
uninstall "$everyone" "$machine_key"
[ ! -e "$(unix_path "$everyone")" ] || fail "the uninstaller left $everyone"
[ ! -e "$(unix_path "$all_users_menu")/VELMORA.lnk" ] || fail "the Start-menu entry is left"
export_registry HKEY_LOCAL_MACHINE machine-after
! grep -i velmora "$work/machine-after.txt" >&2 || fail "the uninstaller left these under HKLM"
echo "passed: installed for the user and for everyone, converted, registered, uninstalled clean"
