# The idle measures' reading of a program's threads: sourced with game_pid set.
# Each thread of game_pid as "tid name ticks" (utime + stime in clock ticks), one a line. The name
# is in parentheses and may hold spaces: the fields after it are counted from there.
thread_ticks() {
  local stat rest=""
  for stat in /proc/"$game_pid"/task/*/stat; do
    read -r rest <"$stat" 2>/dev/null || continue
    local tid="${rest%% *}" name="${rest#*(}"; name="${name%)*}"; rest="${rest##*) }"
    set -- $rest
    echo "$tid ${name// /_} $((${12} + ${13}))"
  done
}
