#!/usr/bin/env bash
# The soak (by hand): each game program left alone for a long time runs its demo rotation (the
# titles time out, a demo plays, the titles again), all four at once, each on an X server of its own;
# beside them a network game of two programs changes map ten times: a KuvWinD3 server with its own
# player, started through its menus, changes the map through its menus, and a KuvMMX client joined
# from the command line follows. Each program's resident memory, open files, threads and heap in
# use (the "heap:" lines of its trace) are sampled (soak-NAME.log) at the start, every 20 s, at the
# end of each demo and at each join, and last before the end. At the end each program is asked to
# end (SIGTERM) and must end with status 0; it fails on a crash, a sanitizer's report, or
# (soakreport.py) memory, files or threads growing after the first rotation. Memory is judged by
# the heap in use for a sanitizer's build (its resident memory holds the sanitizer's own growing
# books) and by resident memory for the others; the report says which.
#   run_soak.sh MINUTES KuvWinD3 KuvWinGL KuvMMX Kuv mkdata
# MINUTES 0 runs the network game alone. Each Windows program plays with the libsfx.so beside it in
# its build's game folder: give them from the sanitizer build (build/sanitize) to run them under
# AddressSanitizer. KEEP=1 keeps the folder of the run. D3REL=PROGRAM runs a KuvWinD3 of another
# build (d3rel) in the same rotation beside: the sanitizer's allocator against the plain one.
set -u
. "$(dirname "$0")/xwait.sh"
export LC_ALL=C
minutes="$1"; d3="$2"; gl="$3"; mmx="$4"; plain="$5"; mkdata="$6"

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 1; }
show_skip="net pos:\|peer: pos\|^key \|^mission: [a-z]"
. "$(dirname "$0")/netrun.sh"

"$mkdata" "$work/sample" >/dev/null || fail "mkdata"
export SDL_AUDIODRIVER=dummy KUV_NET_BROADCAST=127.0.0.1
# a sanitizer's report goes to the program's output; leaks are looked for at the end. A small
# quarantine of freed blocks: the default one (256 MB) fills for many minutes and would hide the
# program's own resident memory
export ASAN_OPTIONS="abort_on_error=0:detect_leaks=1:quarantine_size_mb=16" UBSAN_OPTIONS="print_stacktrace=1"
# the leaks are judged below, not by the exit status
export LSAN_OPTIONS="exitcode=0"

# A sanitizer's build (its runtime's entry in the program): its memory is judged by the heap.
sanitized() { grep -aq "__asan_init" "$1"; }

# One line of a program's figures: seconds, resident kB, peak resident kB, open files, threads,
# rotations (demos ended), joins (games joined or served) and the heap in use in bytes at the last
# of these (0 before the first). It is taken every 20 s and whenever a demo ended or a join was made
# since the last one, so that each rotation and each change of map has its own figures.
sample() {
  local name="$1" pid events last key value rest rss=0 hwm=0 fds tasks
  eval "pid=\$pid_$name"
  [ -d "/proc/$pid" ] || return 0
  # one process for the counts and none for the rest: on a busy machine each one started takes
  # a while, and the samples are to come close to the demos' ends and the joins. The heap's line
  # comes before the line of its demo's end or join.
  events="$(awk '/^demo: .* ended at tick/ { d++ } /^net (connect|server) step: 5/ { j++ } /^heap: / { h = $2 }
    END { print d + 0, j + 0, h + 0 }' "$work/$name.trace.txt" 2>/dev/null)"
  eval "last=\${sampled_$name:-}"
  if [ -n "$last" ] && [ "${2:-}" != now ] && [ "${events% *}" = "${last#* }" ] && [ "$SECONDS" -lt "$((${last%% *} + 20))" ]; then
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
  # a process that ended (or was being replaced) between the look above and these reads has no
  # figures: a line of zeros would read as memory given back
  [ "$rss" -gt 0 ] && [ -e "${fds[0]}" ] && [ -e "${tasks[0]}" ] || return 0
  echo "$SECONDS $rss $hwm ${#fds[@]} ${#tasks[@]} ${events:-0 0 0}" >>"$work/soak-$name.log"
  eval "sampled_$name=\"$SECONDS ${events% *}\""
}

# ---- the demo rotations (D3REL: a KuvWinD3 of another build beside, over the same rotations)
programs=()
if [ "$minutes" -gt 0 ]; then
  programs=(d3 gl mmx kuv)
  start_game d3 "$d3"
  if [ -n "${D3REL:-}" ]; then
    programs+=(d3rel)
    start_game d3rel "$D3REL"
  fi
  start_game gl "$gl"
  start_game mmx "$mmx"
  start_game kuv "$plain"
fi
declare -A program_of=([d3]="$d3" [d3rel]="${D3REL:-}" [gl]="$gl" [mmx]="$mmx" [kuv]="$plain" [srv]="$d3" [cli]="$mmx")

# ---- the network game: a KuvWinD3 server through its menus (as in the network game's own run)
serve_through_menus srv "$d3"
port="$served_port"
start_game cli "$mmx" -Join 127.0.0.1 "$port"
# generous waits for the joins: a sanitizer's build on a busy machine starts and loads slowly
wait_for cli.trace "net connect step: 5"

# The network mission the server loaded last.
loaded() { grep -ao "^mission: Net[0-9]* loaded" "$work/srv.trace.txt" | tail -1 | cut -d' ' -f2; }
# On the network screen (8), the row of the change of game: the screen keeps its row (the new
# game's, from the server's start), so Return is tried where it stands and, when it led to the
# medium screen (9) of a new game or a join instead, Escape goes back and Down moves on.
not_at_screen() { [ "$(shown "$1")" != "$2" ]; }
to_change_of_game() {
  local try
  for try in 1 2 3; do
    press srv Return
    wait_until -p "$pid_srv" 120 "the screen after the network screen" not_at_screen srv 8 || fail "$waited"
    [ "$(shown srv)" = 16 ] && return 0
    to_screen srv 8 Escape
    press srv Down
  done
  fail "the network screen did not lead to the change of game"
}

# Ten changes of map through the server's menus, each once the client joined the one before: the
# main menu, the player list with this player, the game's kind, the network screen, the change of
# game, the other map (the list stands at the one played; the sample's two network maps), its
# parameters and the start. Runs beside the sampling; its output goes to changes.log.
change_maps() {
  local i move before
  for i in $(seq 1 10); do
    move=Down
    [ $((i % 2)) -eq 0 ] && move=Up
    before="$(loaded)"
    hot_key srv Escape 0
    to_screen srv 1 Return
    to_screen srv 4 Return
    to_screen srv 8 Return
    to_change_of_game
    press srv "$move"; to_screen srv 17 Return
    press srv Return
    wait_until -p "$pid_srv" 300 "the server to start change $i" beyond "$i" srv.trace "^net server step: 5" ||
      fail "$waited"
    wait_until -p "$pid_cli" 300 "the client to join after change $i" beyond "$i" cli.trace "^net connect step: 5" ||
      fail "$waited"
    [ "$(loaded)" != "$before" ] || fail "change $i: the server loaded $before again"
    screen srv -1
    echo "change $i: $before -> $(loaded) at $SECONDS s"
  done
}
change_maps >"$work/changes.log" 2>&1 &
pid_changes=$!

end=$((SECONDS + minutes * 60))
changes_done=0
for n in "${programs[@]}" srv cli; do sample "$n" now; done
while [ "$SECONDS" -lt "$end" ] || [ "$changes_done" -eq 0 ]; do
  for n in "${programs[@]}" srv cli; do
    alive "$n" "the soak"
    sample "$n"
  done
  if [ "$changes_done" -eq 0 ] && ! kill -0 "$pid_changes" 2>/dev/null; then
    wait "$pid_changes" || { cat "$work/changes.log"; fail "the changes of map failed"; }
    # the network game's memory is judged over its ten changes
    changes_done=1
    net_until="$SECONDS"
    sample srv now
    sample cli now
  fi
  sleep 1
done
# the last figures, before each program is asked to end
for n in "${programs[@]}" srv cli; do sample "$n" now; done

# ---- the end: each program ends in order
for n in "${programs[@]}" cli srv; do
  eval "kill -TERM \$pid_$n"
  [ "$n" = cli ] && ended cli # the client leaves its game before the server ends it
done
for n in "${programs[@]}" srv; do
  ended "$n"
done
echo "soak: $minutes minutes"
cat "$work/changes.log"
faults=0
for n in "${programs[@]}" srv cli; do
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
  measure=resident
  sanitized "${program_of[$n]}" && measure=heap
  # the base is the sample after the first rotation: the first demo of the second one ended (a
  # demo is its mission and its end tick; one mission plays twice, another ends without a line),
  # for the network game the first change of map, judged up to the tenth
  col=6 first="$(grep -a "^demo: .* ended at tick" "$work/$n.trace.txt" | awk '!seen[$2 $6]++ { k++ } END { print k + 1 }')"
  until=""
  case "$n" in srv | cli) col=7 first=2 until="$net_until" ;; esac
  python3 "$(dirname "$0")/soakreport.py" "$work" "$n" "$first" "$col" "$measure" $until || faults=1
done
for n in srv cli; do
  [ "$(count $n.trace "^net \(connect\|server\) step: 5")" -ge 11 ] ||
    { echo "$n: $(count $n.trace "^net \(connect\|server\) step: 5") games, not 11"; faults=1; }
done
[ "$faults" -eq 0 ] || fail "the soak found faults (above)"
echo "soak: no fault"
