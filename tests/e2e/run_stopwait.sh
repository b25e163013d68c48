#!/usr/bin/env bash
# A stop signal while the program waits for a key on a screen of its own ends it in order (settings
# saved, status 0), in every program: SIGTERM during the titles' wait, which would last ten minutes,
# and SIGTERM at the first mission's briefing, which waits for the player without an end; in the DOS
# programs also SIGTERM during the intro movie, which then ends before its last frame. Under Xvfb on
# the sample data with no sound device. Exit 77 (skipped) only when Xvfb itself is missing.
#   run_stopwait.sh PROGRAM mkdata xgrab
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"
# the DOS programs' helpers bring the Windows programs' with them
case "$(basename "$d3")" in
  KuvMMX|Kuv) . "$(dirname "$0")/dosgamerun.sh" ;;
  KuvWinGL) game_title="K.U.V. GL"; . "$(dirname "$0")/gamerun.sh" ;;
  *) . "$(dirname "$0")/gamerun.sh" ;;
esac

# The program, sent SIGTERM, ends in order well before any wait of its own would: exit status 0,
# its shut-down message, the configuration written.
stops_in_order() {
  local where="$1"
  rm -f "$work/data/kuv.cfg"
  kill -TERM "$game_pid"
  wait_until 60 "the program to end after SIGTERM $where" gone "$game_pid" || fail "$waited"
  wait "$game_pid"; local rc=$?; game_pid=""
  [ $rc -eq 0 ] || fail "exit status $rc after SIGTERM $where"
  grep -q "Thank you for playing K.U.V." "$work/out-$game_name.txt" || fail "no orderly shut-down $where"
  [ -f "$work/data/kuv.cfg" ] || fail "kuv.cfg was not saved $where"
}

launch 600000
wait_trace "^mission: titles"
[ -n "${movie_wait:-}" ] && wait_trace "$movie_wait"
wait_trace "^wait: "
stops_in_order "during the titles"

start_campaign_as_new_player Sng01
stops_in_order "at the briefing"

# The sample intro movie thirty times slower, a minute and a half, so that the stop comes while it
# plays however busy the machine: its sound rate (the header's u32 at byte 8) divided by thirty. Its
# sound, which the frames follow, then plays thirty times slower, and the frame period the clock
# keeps without sound is thirty times longer.
slow_intro() {
  local file="$work/data/INTROR.AVF" b rate
  read -ra b <<<"$(od -An -tu1 -j8 -N4 "$file")"
  rate=$(((b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24) / 30))
  printf "$(printf '\\%03o' $((rate & 255)) $((rate >> 8 & 255)) $((rate >> 16 & 255)) $((rate >> 24)))" |
    dd of="$file" bs=1 seek=8 conv=notrunc status=none
}

# The DOS programs' intro movie ends on SIGTERM as on a key, and the program in order: the player of
# the briefing's run (the last player) has his settings and his number written again too.
if [ -n "${movie_wait:-}" ]; then
  slow_intro
  launch 600000
  wait_trace "^movie: [0-9]* frames, one every"
  period="$(sed -n 's/^movie: [0-9]* frames, one every \([0-9]*\) ms$/\1/p' "$trace")"
  [ "${period:-0}" -ge 1000 ] || fail "the intro movie was not slowed down: one frame every ${period:-?} ms"
  rm -f "$work/data/lastuser.dat" "$work/data/user1.cfg"
  stops_in_order "during the intro movie"
  read -r decoded frames <<<"$(sed -n 's/^movie: \([0-9]*\) of \([0-9]*\) frames decoded.*/\1 \2/p' "$trace")"
  [ -n "${frames:-}" ] && [ "$decoded" -lt "$frames" ] ||
    fail "the intro movie was not cut short by SIGTERM: $(grep "^movie: " "$trace" | tr '\n' ' ')"
  for file in lastuser.dat user1.cfg; do
    [ -f "$work/data/$file" ] || fail "$file was not saved after SIGTERM during the intro movie"
  done
fi
echo "ok: $game_name ends in order on a stop signal while it waits for a key"
