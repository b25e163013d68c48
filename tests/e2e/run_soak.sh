#!/usr/bin/env bash
# The soak (by hand): each game program left alone for a long time runs its demo rotation (the
# titles time out, a demo plays, the titles again), all four at once, each on an X server of its own;
# beside them a KuvWinD3 client follows a scripted server through ten changes of map. Each
# program's resident memory, open files and threads are sampled (soak-NAME.log) at the start, every
# 20 s, at the end of each demo and at each join, and last before the end. At the end
# each program is asked to end (SIGTERM) and must end with status 0; it fails on a crash, a
# sanitizer's report, or (soakreport.py) memory, files or threads growing after the first rotation.
#   run_soak.sh MINUTES KuvWinD3 KuvWinGL KuvMMX Kuv mkdata netgamepeer [libsfx.so]
# Give the Windows programs from the sanitizer build (build/sanitize, with its libsfx.so) to run
# them under AddressSanitizer. KEEP=1 keeps the folder of the run. D3REL=PROGRAM runs a KuvWinD3 of
# another build (d3rel, with the libsfx.so of its build tree) in the same rotation beside: the
# sanitizer's allocator against the plain one.
set -u
. "$(dirname "$0")/xwait.sh"
export LC_ALL=C
minutes="$1"; d3="$2"; gl="$3"; mmx="$4"; plain="$5"; mkdata="$6"; peer="$7"; sfx="${8:-}"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
show_skip="net pos:\|peer: pos\|^key \|^mission: [a-z]"
. "$(dirname "$0")/netrun.sh"

"$mkdata" "$work/sample" >/dev/null || fail "mkdata"
[ -n "$sfx" ] && cp "$sfx" "$work/sample/"
export SDL_AUDIODRIVER=dummy KUV_NET_BROADCAST=127.0.0.1
# a sanitizer's report goes to the program's output; leaks are looked for at the end. A small
# quarantine of freed blocks: the default one (256 MB) fills for many minutes and would hide the
# program's own resident memory
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:quarantine_size_mb=16" UBSAN_OPTIONS="print_stacktrace=1"
# the leaks are judged below, not by the exit status
export LSAN_OPTIONS="exitcode=0"

# One line of a program's figures: seconds, resident kB, peak resident kB, open files, threads,
# rotations (demos ended) and joins (connections made). It is taken every 20 s and whenever a demo
# ended or a join was made since the last one, so that each rotation and each change of map has
# its own figures.
sample() {
  local name="$1" pid events last key value rest rss=0 hwm=0 fds tasks
  eval "pid=\$pid_$name"
  [ -d "/proc/$pid" ] || return 0
  # one process for the two counts and none for the rest: on a busy machine each one started takes
  # a while, and the samples are to come close to the demos' ends and the joins
  events="$(awk '/^demo: .* ended at tick/ { d++ } /net connect step: 5/ { j++ } END { print d + 0, j + 0 }' \
    "$work/$name.trace.txt" 2>/dev/null)"
  eval "last=\${sampled_$name:-}"
  if [ -n "$last" ] && [ "${2:-}" != now ] && [ "$events" = "${last#* }" ] && [ "$SECONDS" -lt "$((${last%% *} + 20))" ]; then
    return 0
  fi
  while read -r key value rest; do
    case "$key" in
      VmRSS:) rss="$value" ;;
      VmHWM:) hwm="$value" ;;
    esac
  done <"/proc/$pid/status" 2>/dev/null
  fds=("/proc/$pid/fd"/*)
  tasks=("/proc/$pid/task"/*)
  echo "$SECONDS $rss $hwm ${#fds[@]} ${#tasks[@]} ${events:-0 0}" >>"$work/soak-$name.log"
  eval "sampled_$name=\"$SECONDS $events\""
}

# ---- the demo rotations (D3REL: a KuvWinD3 of another build beside, over the same rotations)
programs=(d3 gl mmx kuv)
start_game d3 "$d3"
if [ -n "${D3REL:-}" ]; then
  # with the libsfx.so of its own build (the sanitizer's one needs the sanitizer's runtime)
  programs+=(d3rel)
  mv "$work/sample/libsfx.so" "$work/libsfx.so.kept" 2>/dev/null
  cp "$(dirname "$D3REL")/../sfx/libsfx.so" "$work/sample/"
  start_game d3rel "$D3REL"
  rm "$work/sample/libsfx.so"
  mv "$work/libsfx.so.kept" "$work/sample/libsfx.so" 2>/dev/null
fi
start_game gl "$gl"
start_game mmx "$mmx"
start_game kuv "$plain"

# ---- ten changes of map: a scripted server, a KuvWinD3 client joined from the command line
port="$(free_port)"
# generous waits for the client's joins: a sanitizer's build on a busy machine starts and loads slowly
steps=(players:2:600 wait:5)
for i in $(seq 1 10); do
  map=Lake
  [ $((i % 2)) -eq 0 ] && map=Hills
  steps+=("change:$map" players:2:300 wait:15)
done
timeout 3600 "$peer" "$work/sample" serve-udp Hills "$port" Server "${steps[@]}" >"$work/server.txt" 2>&1 &
pids+=($!)
pid_server=$!
wait_for server "^peer: serving"
start_game net "$d3" -Join 127.0.0.1 "$port"

end=$((SECONDS + minutes * 60))
changes_done=0
for n in "${programs[@]}" net; do sample "$n" now; done
while [ "$SECONDS" -lt "$end" ] || [ "$changes_done" -eq 0 ]; do
  for n in "${programs[@]}" net; do
    alive "$n" "the soak"
    sample "$n"
  done
  if [ "$changes_done" -eq 0 ] && ! kill -0 "$pid_server" 2>/dev/null; then
    wait "$pid_server" || fail "the server's script failed"
    # the client's game ended with the server's script: its memory is judged up to here
    changes_done=1
    net_until="$SECONDS"
    sample net now
  fi
  sleep 1
done
# the last figures, before each program is asked to end
for n in "${programs[@]}" net; do sample "$n" now; done

# ---- the end: each program ends in order
for n in "${programs[@]}" net; do
  eval "kill -TERM \$pid_$n"
done
for n in "${programs[@]}" net; do
  ended "$n"
done
echo "soak: $minutes minutes"
faults=0
for n in "${programs[@]}" net; do
  if grep -aq "ERROR: AddressSanitizer\|runtime error:" "$work/$n.txt"; then
    echo "$n: a sanitizer's report:"
    grep -a -A12 "ERROR: AddressSanitizer\|runtime error:" "$work/$n.txt" | head -40
    faults=1
  fi
  # leaks at the end: a block whose allocating caller (frame 1) is a file of this project is the
  # program's; the others are kept by the system's libraries (SDL, D-Bus, the GL driver)
  if grep -aq "ERROR: LeakSanitizer" "$work/$n.txt"; then
    read -r ours theirs < <(awk '/leak of/ { n++; getline; getline; if ($0 ~ /\.(cpp|h):[0-9]/) o++ }
      END { print o + 0, n - o }' "$work/$n.txt")
    echo "$n: at its end $ours blocks of its own and $theirs of the system's libraries not freed:" \
      "$(grep -a "^SUMMARY: AddressSanitizer" "$work/$n.txt")"
    [ "$ours" -eq 0 ] || { grep -a -B1 -A8 "leak of" "$work/$n.txt" | head -60; faults=1; }
  fi
  # the base is the sample after the first rotation: the first demo of the second one ended (a
  # demo is its mission and its end tick; one mission plays twice, another ends without a line),
  # for the client the first change of map
  col=6 first="$(grep -a "^demo: .* ended at tick" "$work/$n.trace.txt" | awk '!seen[$2 $6]++ { k++ } END { print k + 1 }')"
  until=""
  # the client's game ends with its server's script: its memory is judged from the first change of
  # map to the end of the game
  [ "$n" = net ] && col=7 first=2 until="$net_until"
  python3 "$(dirname "$0")/soakreport.py" "$work" "$n" "$first" "$col" $until || faults=1
done
[ "$(count net.trace "net connect step: 5")" -ge 11 ] || { echo "net: $(count net.trace "net connect step: 5") joins, not 11"; faults=1; }
[ "$faults" -eq 0 ] || fail "the soak found faults (above)"
echo "soak: no fault"
