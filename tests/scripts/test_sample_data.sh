#!/usr/bin/env bash
# The sample set in a game folder brought up to date as scripts/play does at every start, with a
# stand-in generator whose version the test chooses: a second start keeps everything the player
# made; a newer generator replaces its own files, keeps the ones the player changed and the
# player's files, and removes what it no longer writes; a folder from before the file list gets
# the new set and keeps the player's files; a failing generator leaves the folder as it was.
#   test_sample_data.sh SAMPLE_DATA_SCRIPT
set -euo pipefail
refresh="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The stand-in generator: writes the set of version $GEN_VERSION into its folder and counts its runs.
gen="$work/mkdata"
cat >"$gen" <<'GEN'
#!/usr/bin/env bash
set -e
echo run >>"$GEN_RUNS"
mkdir -p "$1/SOUND"
printf 'archive %s\n' "$GEN_VERSION" >"$1/KUV0.SFS"
[ "$GEN_VERSION" = broken ] && { echo "mkdata: cannot write the fonts" >&2; exit 1; }
printf 'driver settings\n' >"$1/SOUND/DIG.INI"
printf 'voice defaults %s\n' "$GEN_VERSION" >"$1/virovude.cfg"
if [ "$GEN_VERSION" = 1 ]; then
  printf 'only in version 1\n' >"$1/OLD.TXT"
  printf 'only in version 1, changed by the player\n' >"$1/OLDCHANGED.TXT"
else
  printf 'new in version 2\n' >"$1/NEW.TXT"
  printf 'the add-on of version 2\n' >"$1/KUV_U0.SFS"
fi
GEN
chmod +x "$gen"
export GEN_RUNS="$work/runs"
: >"$GEN_RUNS"
runs() { wc -l <"$GEN_RUNS"; }
# The generator is rebuilt: newer than the set written before.
rebuild() { touch -d "@$(($(date +%s) + 60))" "$gen"; }
expect() { # expect FILE CONTENT
  [ -f "$1" ] || fail "$1 is missing"
  [ "$(cat "$1")" = "$2" ] || fail "$1 holds '$(cat "$1")', expected '$2'"
}
expect_player_files() {
  expect "$game/users.dat" "Ann: campaign mission 3 passed"
  expect "$game/user1.cfg" "Ann's keys"
  expect "$game/kuv.cfg" "window 800x600"
  expect "$game/KuvWinGL.INI" "[WINDOW]"
  expect "$game/KUV10000.TGA" "a screenshot"
  expect "$game/KUV10000.dem" "a demo"
  expect "$game/virovude.cfg" "MicLevel 5"
  expect "$game/OLDCHANGED.TXT" "the player's own words"
}

game="$work/out/sample"
export GEN_VERSION=1
"$refresh" "$gen" "$game" >"$work/first.txt" || fail "the first start failed: $(cat "$work/first.txt")"
[ "$(runs)" -eq 1 ] || fail "the first start ran the generator $(runs) times"
expect "$game/KUV0.SFS" "archive 1"
expect "$game/SOUND/DIG.INI" "driver settings"
expect "$game/OLD.TXT" "only in version 1"
echo "ok: the first start writes the set"

# The player plays: a player with progress, settings, a screenshot, a demo, changed voice settings.
echo "Ann: campaign mission 3 passed" >"$game/users.dat"
echo "Ann's keys" >"$game/user1.cfg"
echo "window 800x600" >"$game/kuv.cfg"
echo "[WINDOW]" >"$game/KuvWinGL.INI"
echo "a screenshot" >"$game/KUV10000.TGA"
echo "a demo" >"$game/KUV10000.dem"
echo "MicLevel 5" >"$game/virovude.cfg"
echo "the player's own words" >"$game/OLDCHANGED.TXT"
echo "the player's add-on" >"$game/KUV_U0.SFS"

"$refresh" "$gen" "$game" >"$work/second.txt" || fail "the second start failed: $(cat "$work/second.txt")"
[ "$(runs)" -eq 1 ] || fail "the second start with the same generator wrote the set again"
expect_player_files
expect "$game/KUV0.SFS" "archive 1"
echo "ok: a second start keeps the player and everything the player made"

rebuild
export GEN_VERSION=2
"$refresh" "$gen" "$game" >"$work/third.txt" || fail "the start after a rebuild failed: $(cat "$work/third.txt")"
[ "$(runs)" -eq 2 ] || fail "a newer generator did not write the set again"
expect_player_files
expect "$game/KUV_U0.SFS" "the player's add-on"
expect "$game/KUV0.SFS" "archive 2"
expect "$game/SOUND/DIG.INI" "driver settings"
expect "$game/NEW.TXT" "new in version 2"
[ ! -e "$game/OLD.TXT" ] || fail "OLD.TXT, which the new set no longer has, was left"
grep -qx "kept your changed virovude.cfg" "$work/third.txt" || fail "no word of the kept virovude.cfg: $(cat "$work/third.txt")"
[ -z "$(find "$game" -name '.sample-new.*')" ] || fail "the new set's folder was left in the game folder"
echo "ok: a newer generator replaces its own files, keeps the player's and removes what it dropped"

# The player's changed file is still the player's at the next rebuild, when the generator's copy
# did not change.
rebuild
"$refresh" "$gen" "$game" >"$work/fourth.txt" || fail "a second rebuild's start failed: $(cat "$work/fourth.txt")"
[ "$(runs)" -eq 3 ] || fail "a newer generator did not write the set again"
expect_player_files
echo "ok: what the player changed stays the player's at later rebuilds"

# A folder written before the file list existed: the set's files are the generator's.
old="$work/old"
mkdir -p "$old/SOUND"
echo "archive 0" >"$old/KUV0.SFS"
echo "Ann: campaign mission 1 passed" >"$old/users.dat"
"$refresh" "$gen" "$old" >"$work/old.txt" || fail "the start on an old folder failed: $(cat "$work/old.txt")"
expect "$old/KUV0.SFS" "archive 2"
expect "$old/users.dat" "Ann: campaign mission 1 passed"
echo "ok: a folder from before the file list gets the new set and keeps its player"

# Links planted in a game folder at a folder of the set and at its files, to another folder, to a
# file and to a missing name: the set's own folder and files take their places, with a line for the
# folder, and nothing is written or made where a link points.
planted="$work/planted"
victims="$work/victims"
mkdir -p "$planted" "$victims/folder"
echo "not the game's" >"$victims/folder/DIG.INI"
echo "not the game's" >"$victims/file"
ln -s "$victims/folder" "$planted/SOUND"
ln -s "$victims/folder" "$planted/KUV0.SFS"
ln -s "$victims/file" "$planted/NEW.TXT"
ln -s "$victims/missing" "$planted/virovude.cfg"
# every name under the victims' folder with its kind, and every file's checksum
victims_state() { (cd "$victims" && find . -printf '%y %P\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
victims_before="$(victims_state)"
"$refresh" "$gen" "$planted" >"$work/planted.txt" 2>&1 || fail "the start on a folder with links failed: $(cat "$work/planted.txt")"
[ "$(victims_state)" = "$victims_before" ] ||
  fail "a link was written through: $(cd "$victims" && find . -type f)"
for name in SOUND/DIG.INI KUV0.SFS NEW.TXT virovude.cfg; do
  [ -f "$planted/$name" ] && [ ! -L "$planted/$name" ] || fail "$name is no plain file of the set"
done
[ -d "$planted/SOUND" ] && [ ! -L "$planted/SOUND" ] || fail "SOUND is no folder of the set"
expect "$planted/KUV0.SFS" "archive 2"
expect "$planted/SOUND/DIG.INI" "driver settings"
expect "$planted/virovude.cfg" "voice defaults 2"
grep -qx "$planted/SOUND: a symbolic link stood in the folder's place, replaced by a folder" "$work/planted.txt" ||
  fail "no line for the link at SOUND: $(cat "$work/planted.txt")"
echo "ok: links in the game folder are replaced by the set's folder and files, never followed"

# A generator that fails: its message shows and the folder stays as it was.
rebuild
export GEN_VERSION=broken
before="$(cd "$game" && find . -type f -printf '%P\n' | sort | xargs sha256sum)"
if "$refresh" "$gen" "$game" >"$work/broken.txt" 2>&1; then
  fail "a failing generator was reported as success"
fi
grep -q "cannot write the fonts" "$work/broken.txt" || fail "the generator's message was not shown: $(cat "$work/broken.txt")"
after="$(cd "$game" && find . -type f -printf '%P\n' | sort | xargs sha256sum)"
[ "$before" = "$after" ] || fail "a failing generator changed the game folder"
echo "ok: a failing generator says why and changes nothing"
