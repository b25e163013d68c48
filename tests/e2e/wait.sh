# Waits by the wall clock, for the end-to-end scripts (xwait.sh sources it; the scripts without a
# window source it alone). A wait looks at what it waits for ten times a second until it holds or
# its time is up. A limit counted in turns of a loop would stretch with the machine's load until
# the test's own time-out killed the run without a word of what it waited for; this one ends on
# time and says what it waited for.
#
# KUV_E2E_SECONDS, when set (the test's CMake entry sets it some way under the test's TIMEOUT), is
# the whole run's time: every wait ends by then too. The first script that sources this file fixes
# the end and watches it; the scripts it starts inherit the end.

# The wall clock in microseconds (EPOCHREALTIME's separator follows the locale: only its digits).
now_us() { now_us=${EPOCHREALTIME//[!0-9]/}; }

# wait_until [-p PID] SECONDS WHAT COMMAND...: runs COMMAND until it succeeds (status 0) or SECONDS
# have passed; with -p, also until the process PID has ended (COMMAND is tried once more then: what
# it waited for may have come just before the end). Status 0 when COMMAND succeeded; else 1, and
# `waited` says what was waited for and why the wait ended, for the caller's report.
wait_until() {
  local pid=""
  if [ "$1" = -p ]; then pid="$2"; shift 2; fi
  local seconds="$1" what="$2" start end limit
  shift 2
  now_us; start=$now_us
  end=$((start + seconds * 1000000))
  limit="its limit of $seconds s"
  if [ -n "${KUV_E2E_END_US:-}" ] && [ "$KUV_E2E_END_US" -lt "$end" ]; then
    end=$KUV_E2E_END_US
    limit="the run's limit of ${KUV_E2E_SECONDS:-?} s"
  fi
  while :; do
    "$@" && return 0
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      "$@" && return 0
      waited="the program (process $pid) ended while waiting for $what"
      return 1
    fi
    now_us
    if [ "$now_us" -ge "$end" ]; then
      waited="waited $(((now_us - start) / 1000000)) s for $what: $limit was reached"
      return 1
    fi
    sleep 0.1
  done
}

# Status 0 when the process PID has ended: `wait_until SECONDS WHAT gone PID`.
gone() { ! kill -0 "$1" 2>/dev/null; }

# ended_in_order SIGNAL PID OUT WHAT: sends the signal to a program the run started and waits for it
# to end: status 0 when it ended with status 0 and its orderly end's line in OUT, else 1 with
# $waited saying what went wrong (WHAT names the program).
ended_in_order() {
  local signal="$1" pid="$2" out="$3" what="$4" rc
  kill -"$signal" "$pid"
  wait_until 120 "$what to end after SIG$signal" gone "$pid" || return 1
  wait "$pid"; rc=$?
  [ $rc -eq 0 ] || { waited="$what: exit status $rc"; return 1; }
  grep -q "Thank you for playing K.U.V." "$out" || { waited="$what: no orderly shut-down"; return 1; }
}

# stop_program PID: ends a program the run started, if it still runs: SIGTERM, up to ten seconds
# for it to end (whatever is left of the run's time), then SIGKILL. For the clean-ups: the program
# ends before its folder goes.
stop_program() {
  { [ -n "${1:-}" ] && ! gone "$1"; } || return 0
  kill -TERM "$1" 2>/dev/null
  KUV_E2E_END_US="" wait_until 10 "process $1 to end" gone "$1" || kill -KILL "$1" 2>/dev/null
}

# The run's folder (work) and its clean-up at the end, whatever ends the run: the program still
# running (game_pid) is stopped, an X server of the run (xvfb_pid) ended and the folder removed, or
# kept and named with KEEP=1.
run_start() {
  work="$(mktemp -d)"
  xvfb_pid=""; game_pid=""
  trap run_cleanup EXIT
}
run_cleanup() {
  stop_program "$game_pid"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}

# place_program PROGRAM FOLDER: copies a program into a game folder as a player has it there: a
# Windows program (KuvWinD3, KuvWinGL) with the libsfx.so beside it in the build's game folder,
# which it loads from beside its real file and from nowhere else.
place_program() {
  cp "$1" "$2/" || return 1
  case "$(basename "$1")" in
    KuvWin*) cp "$(dirname "$1")/libsfx.so" "$2/" ;;
  esac
}

# The run's watchdog, for a command that does not end on its own (an X request that waits for
# ever): such a command would hold the script past the run's limit until CTest stopped it without
# a word. Some seconds after the limit the watchdog names the script's commands still running and
# ends them, so that the script goes on to report what it waited for. It ends with the script.
e2e_watchdog() {
  local script="$1" me="$BASHPID" grace_us=15000000 child
  while kill -0 "$script" 2>/dev/null; do
    now_us
    if [ "$now_us" -ge $((KUV_E2E_END_US + grace_us)) ]; then
      echo "FAIL: the run's limit of $KUV_E2E_SECONDS s has passed; still running:"
      ps -o pid=,args= --ppid "$script" | grep -v "^ *$me "
      for child in $(ps -o pid= --ppid "$script"); do
        [ "$child" = "$me" ] || kill -TERM "$child" 2>/dev/null
      done
      return
    fi
    sleep 1
  done
}

if [ -n "${KUV_E2E_SECONDS:-}" ] && [ -z "${KUV_E2E_END_US:-}" ]; then
  now_us
  export KUV_E2E_END_US=$((now_us + KUV_E2E_SECONDS * 1000000))
  e2e_watchdog "$$" &
fi
