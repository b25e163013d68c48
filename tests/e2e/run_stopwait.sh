#!/usr/bin/env bash
# A stop signal while the program waits for a key on a screen of its own ends it in order (settings
# saved, status 0), in every program: SIGTERM during the titles' wait, which would last ten minutes,
# and SIGTERM at the first mission's briefing, which waits for the player without an end. Under
# Xvfb on the sample data with no sound device. Exit 77 (skipped) only when Xvfb itself is missing.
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
echo "ok: $game_name ends in order on a stop signal while it waits for a key"
