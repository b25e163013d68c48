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
# file, to a file that holds the set's own bytes and to a missing name: the set's own folder and
# files take their places, with a line for each, and nothing is written or made where a link points.
planted="$work/planted"
victims="$work/victims"
mkdir -p "$planted" "$victims/folder"
echo "not the game's" >"$victims/folder/DIG.INI"
echo "not the game's" >"$victims/file"
echo "the add-on of version 2" >"$victims/same"
ln -s "$victims/folder" "$planted/SOUND"
ln -s "$victims/folder" "$planted/KUV0.SFS"
ln -s "$victims/file" "$planted/NEW.TXT"
ln -s "$victims/same" "$planted/KUV_U0.SFS"
ln -s "$victims/missing" "$planted/virovude.cfg"
# every name under a folder with its kind, and every file's checksum
folder_state() { (cd "$1" && find . -printf '%y %P\n' | sort && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
victims_before="$(folder_state "$victims")"
"$refresh" "$gen" "$planted" >"$work/planted.txt" 2>&1 || fail "the start on a folder with links failed: $(cat "$work/planted.txt")"
[ "$(folder_state "$victims")" = "$victims_before" ] ||
  fail "a link was written through: $(cd "$victims" && find . -type f)"
for name in SOUND/DIG.INI KUV0.SFS NEW.TXT KUV_U0.SFS virovude.cfg; do
  [ -f "$planted/$name" ] && [ ! -L "$planted/$name" ] || fail "$name is no plain file of the set"
done
for name in KUV0.SFS NEW.TXT KUV_U0.SFS virovude.cfg; do
  grep -qx "$planted/$name: a symbolic link stood in the file's place, replaced by the set's file" \
    "$work/planted.txt" ||
    fail "no line for the link at $name: $(cat "$work/planted.txt")"
done
[ -d "$planted/SOUND" ] && [ ! -L "$planted/SOUND" ] || fail "SOUND is no folder of the set"
expect "$planted/KUV0.SFS" "archive 2"
expect "$planted/SOUND/DIG.INI" "driver settings"
expect "$planted/virovude.cfg" "voice defaults 2"
grep -qx "$planted/SOUND: a symbolic link stood in the folder's place, replaced by a folder" "$work/planted.txt" ||
  fail "no line for the link at SOUND: $(cat "$work/planted.txt")"
echo "ok: links in the game folder are replaced by the set's folder and files, never followed"

# The player's own list naming files outside the folder, with their right checksums: nothing
# outside the folder is removed, and the list is passed over with a line.
own="$work/own/game"
mkdir -p "$own"
echo "the player's notes" >"$work/own/notes.txt"
echo "Ann: campaign mission 2 passed" >"$own/users.dat"
{
  printf '%s  %s\n' "$(sha256sum <"$own/users.dat" | cut -d' ' -f1)" users.dat
  printf '%s  %s\n' "$(sha256sum <"$work/own/notes.txt" | cut -d' ' -f1)" ../notes.txt
} >"$own/.sample-files"
touch -d @1 "$own/.sample-files"
"$refresh" "$gen" "$own" >"$work/own.txt" 2>&1 ||
  fail "the start with a list naming outside files failed: $(cat "$work/own.txt")"
expect "$work/own/notes.txt" "the player's notes"
expect "$own/users.dat" "Ann: campaign mission 2 passed"
expect "$own/KUV0.SFS" "archive 2"
grep -q "^$own/.sample-files names '\.\./notes.txt', .*: passed over" "$work/own.txt" ||
  fail "no line for the list naming files outside the folder: $(cat "$work/own.txt")"
echo "ok: a list naming files outside the folder is passed over, and nothing outside is removed"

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

# Another user who may write in the game folder: the player is daemon and the other user nobody,
# both in nobody's group. The other plants a list naming the player's users.dat, and a file outside
# the folder, with their checksums, and a link at a file of the set to his own file holding the
# set's bytes.
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null ||
  ! id daemon >/dev/null 2>&1 || ! id nobody >/dev/null 2>&1; then
  echo "skipped: another user's lists and links (needs root, setpriv and the users daemon and nobody)"
  exit 0
fi
shared_gid="$(id -g nobody)"
as_player() { setpriv --reuid="$(id -u daemon)" --regid="$(id -g daemon)" --groups="$shared_gid" -- "$@"; }
as_other() { setpriv --reuid="$(id -u nobody)" --regid="$shared_gid" --clear-groups -- "$@"; }
# a start of the player's, whose files the group may write as in a folder shared with a group
player_start() { as_player bash -c 'umask 002; exec "$@"' _ "$work/sample-data" "$gen" "$1"; }
sum_of() { sha256sum <"$1" | cut -d' ' -f1; }
chmod 755 "$work"
cp "$refresh" "$work/sample-data"
export GEN_RUNS="$work/player-runs"
touch "$GEN_RUNS"
chmod 666 "$GEN_RUNS"
mkdir "$work/home" "$work/others"
echo "the player's notes" >"$work/home/notes.txt"
chown -R daemon: "$work/home"
echo "voice defaults 2" >"$work/others/virovude.cfg"
chown -R nobody "$work/others"
# what lies outside the game folder, the player's and the other's, taken before a start
snapshot() {
  home_before="$(folder_state "$work/home")"
  others_before="$(folder_state "$work/others")"
}
# The other user writes the folder's list (or with -a adds to it): the names, inside the folder or
# not, with their files' checksums.
plant_list() { # plant_list FOLDER -a|"" NAME...
  local folder="$1" add="$2" name
  shift 2
  for name in "$@"; do
    printf '%s  %s\n' "$(sum_of "$folder/$name")" "$name"
  done | as_other tee ${add:+"$add"} "$folder/.sample-files" >/dev/null
}
expect_nothing_lost() { # expect_nothing_lost FOLDER
  expect "$1/users.dat" "Dan: campaign mission 4 passed"
  [ "$(folder_state "$work/home")" = "$home_before" ] || fail "a file outside $1 was removed or changed"
  [ "$(folder_state "$work/others")" = "$others_before" ] || fail "the other user's files were changed"
}

# A group folder at any time: the player's own set is there when the other replaces the list by
# his own or by a link to it, or adds to the player's list when the player let the group write it.
group="$work/group"
mkdir "$group"
chown daemon:"$shared_gid" "$group"
chmod 2775 "$group"
export GEN_VERSION=1
rebuild
player_start "$group" >"$work/group1.txt" 2>&1 || fail "the player's first start failed: $(cat "$work/group1.txt")"
as_player bash -c 'echo "Dan: campaign mission 4 passed" >"$1/users.dat"' _ "$group"
export GEN_VERSION=2
for kind in "is another user's" "is a symbolic link" "may be written by other users"; do
  case "$kind" in
    "is another user's")
      as_other rm -f "$group/.sample-files"
      plant_list "$group" "" users.dat
      ;;
    "is a symbolic link")
      as_other rm -f "$group/.sample-files"
      plant_list "$group" "" users.dat ../home/notes.txt
      as_other mv "$group/.sample-files" "$work/others/.sample-files"
      as_other ln -s ../others/.sample-files "$group/.sample-files"
      ;;
    *)
      as_player chmod g+w "$group/.sample-files"
      plant_list "$group" -a users.dat
      ;;
  esac
  as_other rm -f "$group/virovude.cfg"
  as_other ln -s "$work/others/virovude.cfg" "$group/virovude.cfg"
  rebuild
  snapshot
  player_start "$group" >"$work/group2.txt" 2>&1 ||
    fail "the start after a list that $kind failed: $(cat "$work/group2.txt")"
  expect_nothing_lost "$group"
  grep -qx "$group/.sample-files $kind: passed over, every file of the set is written anew" "$work/group2.txt" ||
    fail "no line for the list that $kind: $(cat "$work/group2.txt")"
  [ -f "$group/virovude.cfg" ] && [ ! -L "$group/virovude.cfg" ] ||
    fail "the other user's link at virovude.cfg was kept"
  expect "$group/virovude.cfg" "voice defaults 2"
  expect "$group/KUV0.SFS" "archive 2"
  [ "$(stat -c %U "$group/.sample-files")" = daemon ] || fail "the list is not the player's own"
  echo "ok: in a group folder, a list that $kind removes nothing and a link at a file of the set is replaced"
done
# The list written there is the player's and only the player's to write, even with the group's umask.
rebuild
player_start "$group" >"$work/group3.txt" 2>&1 || fail "the next start failed: $(cat "$work/group3.txt")"
! grep -q "passed over" "$work/group3.txt" ||
  fail "the list the player's start wrote was not trusted: $(cat "$work/group3.txt")"
echo "ok: the list a start writes in a group folder counts at the next start"

# A sticky folder before the first start: the other's list cannot be removed, so the start fails
# with a line and removes nothing.
sticky="$work/sticky"
mkdir "$sticky"
chmod 1777 "$sticky"
as_player bash -c 'echo "Dan: campaign mission 4 passed" >"$1/users.dat"' _ "$sticky"
plant_list "$sticky" "" users.dat ../home/notes.txt
as_other touch -d @1 "$sticky/.sample-files"
export GEN_VERSION=2
rebuild
snapshot
if player_start "$sticky" >"$work/sticky.txt" 2>&1; then
  fail "the start beside another user's list in a sticky folder reported success: $(cat "$work/sticky.txt")"
fi
expect_nothing_lost "$sticky"
grep -qx "$sticky/.sample-files is another user's: passed over, every file of the set is written anew" "$work/sticky.txt" ||
  fail "no line for the other user's list: $(cat "$work/sticky.txt")"
grep -qx "$sticky/.sample-files cannot be removed: the set is not written while it stands there" "$work/sticky.txt" ||
  fail "no line for the list that cannot be removed: $(cat "$work/sticky.txt")"
echo "ok: in a sticky folder, another user's list removes nothing and the start says why it fails"
