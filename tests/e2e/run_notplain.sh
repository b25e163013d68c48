#!/usr/bin/env bash
# A settings file that is a pipe (a FIFO) in the data folder: every program passes it over as a
# damaged file and says so ("NAME: not a plain file, ignored"), starts, and ends in order on one
# SIGTERM (status 0) with the pipe left in place, said once more ("NAME: not a plain file, not
# written"), and its other files saved: one line for the read and one for the save. An open of the
# pipe itself would wait for a writer that never comes, and no signal would end the program.
#   FILE user2.cfg: the last player's settings (lastuser.dat names the second of two players)
#   FILE kuv.cfg:   the machine's settings
# The Windows programs and the DOS programs read both at start. KuvWinGL runs under Xvfb, the others
# without a window (KUV_HEADLESS=1).
# usage: run_notplain.sh FILE mkdata newplayer PROGRAM...
# Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
file="$1"; mkdata="$2"; newplayer="$3"; shift 3
# the menu-driven runs' start (Xvfb, the run's folder, its clean-up and report), for KuvWinGL's window
d3="$1"
. "$(dirname "$0")/gamerun.sh"

case "$file" in
  user2.cfg) saved=kuv.cfg ;;
  kuv.cfg) saved=user2.cfg ;;
  *) fail "usage: run_notplain.sh user2.cfg|kuv.cfg mkdata newplayer PROGRAM..." ;;
esac
data="$work/data"
"$mkdata" "$data" >/dev/null || fail "mkdata"
for program in "$@"; do
  ln -s "$program" "$data/" || fail "link $program"
done
"$newplayer" "$data" first second || fail "newplayer"
# the second player played last: the programs take him, and his file user2.cfg, at start
printf '\001\000\000\000' >"$data/lastuser.dat"
mkfifo "$data/$file" || fail "mkfifo $file"

for program in "$@"; do
  name="$(basename "$program")"
  out="$work/out-$name.txt"
  rm -f "$data/$saved"
  case "$name" in
    KuvWinGL) (cd "$data" && exec "./$name" >"$out" 2>&1) & ;;
    *) (cd "$data" && KUV_HEADLESS=1 exec "./$name" >"$out" 2>&1) & ;;
  esac
  game_pid=$!
  wait_until -p "$game_pid" 180 "$name to pass $file over" grep -qx "$file: not a plain file, ignored" "$out" ||
    fail "$waited"
  wait_until -p "$game_pid" 180 "$name to load" grep -q "Game loading" "$out" || fail "$waited"
  ended_in_order TERM "$game_pid" "$out" "$name" || fail "$waited"
  game_pid=""
  [ -p "$data/$file" ] || fail "$name did not leave the pipe $file in its place"
  [ -f "$data/$saved" ] || fail "$name did not save $saved beside the pipe"
  [ "$(od -An -tx1 "$data/lastuser.dat" | tr -d ' ')" = 01000000 ] ||
    fail "$name did not keep the second player as the last one in lastuser.dat"
  lines="$(grep "^$file: " "$out" | tr '\n' '|')"
  [ "$lines" = "$file: not a plain file, ignored|$file: not a plain file, not written|" ] ||
    fail "$name did not say one line for the read and one for the save of $file: $lines"
  echo "$name: $(grep -c "^$file: not a plain file" "$out") line(s) about $file, ended in order"
done
echo "ok: notplain $file"
