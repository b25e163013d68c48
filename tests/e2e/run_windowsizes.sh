#!/usr/bin/env bash
# Window sizes a player may ask for, through the option -window and through WIDTH and HEIGHT in the
# [WINDOW] section of the program's .INI file: a size below the least window the programs run at,
# 320x240, opens that least window in KuvWinGL (KuvWinD3 opens its display mode 640x480) and says
# so in one line; no size asked (0 0) opens 640x480 without a word; a value that is no whole number
# gets a line of its own. Each start reaches the main menu, shows it in a window of the size opened
# and ends in order on SIGTERM. The file is written in capitals: the program finds it in any letter
# case, and its lines name it as the program spells it (INI-NAME). Under Xvfb, skipped (exit 77) only
# when Xvfb is not installed.
#   run_windowsizes.sh PROGRAM MKDATA XGRAB WINDOW-TITLE INI-NAME
set -u
. "$(dirname "$0")/xwait.sh"
d3="$1"; mkdata="$2"; xgrab="$3"; game_title="$4"; ini="$5"
ini_file="$(printf '%s' "$ini" | tr '[:lower:]' '[:upper:]')"
. "$(dirname "$0")/gamerun.sh"

out="$work/out-$game_name.txt"
# The window a size below the least opens: KuvWinGL opens the least, KuvWinD3 the display mode of
# its device nearest to it.
case "$game_name" in
  KuvWinGL) least=320x240 ;;
  *) least=640x480 ;;
esac

# The lines of the output that speak of the window's values (those of the option or of the file).
window_lines() { grep -aF -e "-window" -e "$ini" "$out"; }

# size_case SOURCE SIZE VALUES EXPECTED...: starts the program asking the VALUES (width, height;
# after -window with SOURCE "option", as WIDTH and HEIGHT of the .INI file with SOURCE "ini") and
# checks that it opens a window of SIZE (WxH), shows the main menu in it, ends in order, and says
# exactly the EXPECTED lines of its window (in each, SRC stands for the option or the file, BITS
# for the depth opened).
size_case() {
  local source="$1" size="$2" values="$3" keys=(WIDTH HEIGHT) said="-window" args=() what line i=0 v depth
  shift 3
  rm -f "$work/data/$ini_file"
  read -r -a vs <<<"$values"
  if [ "$source" = option ]; then
    args=(-window "${vs[@]}")
  else
    said="$ini"
    echo "[WINDOW]" >"$work/data/$ini_file"
    for v in "${vs[@]}"; do
      echo "${keys[$i]}=$v" >>"$work/data/$ini_file"
      i=$((i + 1))
    done
  fi
  what="$game_name with $source $values"
  start "${args[@]}"
  grep -aq "^window: $size at " "$trace" || fail "$what: the window is not $size: $(grep -a "^window: " "$trace")"
  depth="$(grep -a "^window: " "$trace" | sed 's/.* at \([0-9]*\) bits/\1/')"
  grab "$work/menu.ppm"
  [ "$(image_size "$work/menu.ppm")" = "${size/x/ }" ] ||
    fail "$what: the window shows $(image_size "$work/menu.ppm"), not $size"
  ended_in_order TERM "$game_pid" "$out" "$what" || fail "$waited"
  game_pid=""
  for line in "$@"; do
    line="${line//SRC/$said}"
    line="${line//BITS/$depth}"
    grep -qxF -- "$line" "$out" || fail "$what: no line '$line'"
  done
  [ "$(window_lines | wc -l)" -eq $# ] || fail "$what: other lines than the $# expected: $(window_lines)"
  echo "ok: $what: $size"
}

for source in option ini; do
  held="SRC: opened $least at BITS bits, not the"
  [ "$source" = option ] && key="" || key=" [WINDOW] WIDTH"
  [ "$source" = option ] && key2="" || key2=" [WINDOW] HEIGHT"
  size_case $source $least "4" "$held width 4 asked"
  size_case $source $least "1" "$held width 1 asked"
  size_case $source $least "0 3" "$held height 3 asked"
  size_case $source $least "8" "$held width 8 asked"
  size_case $source $least "40 30" "$held 40x30 asked"
  size_case $source $least "64 48" "$held 64x48 asked"
  size_case $source $least "316 237" "$held 316x237 asked"
  size_case $source 640x480 "0 0"
  size_case $source 640x480 "-640 -480" "SRC$key: \"-640\" is not a whole number, not taken" \
    "SRC$key2: \"-480\" is not a whole number, not taken"
  size_case $source 640x480 "big tall" "SRC$key: \"big\" is not a whole number, not taken" \
    "SRC$key2: \"tall\" is not a whole number, not taken"
done
echo "ok: every window size in $game_name"
