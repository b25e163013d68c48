# The helpers of a key-fed run of a DOS program (KuvMMX or Kuv) without a window: the virtual
# machine's processor (KUV_VDOS_MMX) from the program's name, a scratch folder ($work) that goes
# with the program at the end (KEEP=1 keeps it), the headless machine without serial lines or
# helmet, and the run of a case to its orderly end, its trace's transcript compared with the
# expected one. Sourced after wait.sh with prog set (the program); the script defines
# `transcript TRACE`, the trace's lines its cases compare.
name="$(basename "$prog")"
case "$name" in
  KuvMMX) export KUV_VDOS_MMX=1 ;;
  Kuv) export KUV_VDOS_MMX=0 ;;
  *) echo "FAIL: $(basename "$0") is for KuvMMX and Kuv, not $prog"; exit 1 ;;
esac

run_start
fail() {
  echo "FAIL: $*"
  for f in "$work"/out-*.txt; do [ -f "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
  exit 1
}

export KUV_HEADLESS=1 SDL_AUDIODRIVER=dummy
unset KUV_COM1 KUV_COM2 KUV_COM3 KUV_COM4 VIPPORT KUV_VDOS_HELMET

# The expected transcript of CASE, from standard input.
want() { cat >"$work/want-$1.txt"; }

# The run's transcript against the expected one: status 0 when they are the same, else the
# difference is shown.
same() {
  transcript "$work/trace-$1.txt" >"$work/got-$1.txt"
  diff -u "$work/want-$1.txt" "$work/got-$1.txt" && return 0
  echo "(above: the difference of $name's transcript, $1, from the expected)"
  return 1
}

# feed_run CASE DIR [VARIABLE=VALUE...] [-- OPTION...]: the program in the data folder DIR with the
# key feed $work/feed-CASE.txt, the environment and the options, to its end; it must end in order
# and its transcript must be the expected one. A feed that waits for a screen the program did not
# show stalls the run: the transcript up to there says where it went otherwise.
feed_run() {
  local case="$1" dir="$2"; shift 2
  local env=() options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
  [ $# -gt 0 ] && { shift; options=("$@"); }
  (cd "$dir" && exec env "${env[@]}" KUV_KEYFEED="$work/feed-$case.txt" KUV_TRACE="$work/trace-$case.txt" \
    "$prog" "${options[@]}" >"$work/out-$case.txt" 2>&1) &
  game_pid=$!
  if ! wait_until 150 "$name ($case) to walk its key feed and end" gone "$game_pid"; then
    same "$case"
    fail "$waited"
  fi
  wait "$game_pid"
  local code=$?
  game_pid=""
  [ "$code" = 0 ] || fail "$name ($case) exited $code"
  grep -q "Thank you for playing K.U.V." "$work/out-$case.txt" || fail "$name ($case) did not end in order"
  same "$case" || fail "$name ($case): the transcript differs from the expected"
}
