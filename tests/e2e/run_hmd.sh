#!/usr/bin/env bash
# The head-mounted displays in a DOS program (KuvMMX or Kuv) on the sample data without a window,
# once with the devices and once without. A scripted key feed goes from the titles to the video
# modes, into the i-glasses! and VR helmet setup screens and back, and quits through the menus. The
# trace shows the mode list once, and every change of a setup screen's rows (name, value, a row that
# cannot be selected marked "(dim)", the cursor's row ">") and of the head-tracking hook; the run's
# transcript must be the one written below, which follows the setup rules:
# - with the head tracker on COM1 (KUV_COM1=iglasses) and the helmet attached (KUV_VDOS_HELMET=1):
#   the helmet's mono and stereo modes are listed and their S key opens their screens; the
#   i-glasses! screen without a port dims the tracking (off), smoothing and IRQ rows; a port makes
#   them selectable; tracking switched on outside the i-glasses! mode starts nothing, the mode then
#   starts the tracker and tracking stays on; Left and Right switch it off and on, a port step
#   switches it off first; the helmet's screens start with tracking on, and its mode starts it;
# - with neither: the helmet's section holds only its note (no mode, S does nothing there), and the
#   tracker that does not answer falls back to off when the mode is set and when switched on.
#   run_hmd.sh PROGRAM mkdata
set -u
. "$(dirname "$0")/wait.sh"
prog="$1"; mkdata="$2"
. "$(dirname "$0")/dosfeedrun.sh"

"$mkdata" "$work/data" >/dev/null || fail "mkdata"

# The scan codes of the keys the feeds press.
esc=1; enter=28; up=72; down=80; left=75; right=77; pgdn=81; s=31
# From the main menu to the video modes (settings, picture, its last row), the cursor on the last
# mode of the list (EyeFx); two rows up is the i-glasses! mono mode.
to_modes="0 $down $enter
21 $enter
22 $up $enter
23 $pgdn $pgdn $pgdn $pgdn $pgdn $pgdn $pgdn $pgdn $pgdn $pgdn"
# From the video modes back to the main menu, and out through the quit screen.
to_quit="23 $esc
22 $esc
21 $esc
0 $down $down $enter
41 $up $enter"

# The lines of a run's trace that the transcript keeps (as UTF-8): the helmet's section of the mode
# list, the screens, the setup screens' rows, the hook, and the keys the setup screens took (Enter
# and S on the video modes).
transcript() {
  iconv -f CP866 -t UTF-8 "$1" |
    sed -n -e 's/^video modes:.*; \(VFX1 HEADGEAR VR System:[^;]*\);.*/\1/p' \
      -e '/^\(menu \|setup \|headtrack: \)/p' \
      -e '/^keys: screen 2[4-9] /p' \
      -e '/^keys: screen 23 took \(-1\|115\)$/p'
}

# run CASE FEED [VARIABLE=VALUE...]: the program with the feed between the way to the video modes
# and the way out, and the environment, to its end (feed_run).
run() {
  local case="$1" feed="$2"; shift 2
  printf '%s\n' "-1 $esc" "$to_modes" "$feed" "$to_quit" >"$work/feed-$case.txt"
  rm -f "$work/data/kuv.cfg"
  feed_run "$case" "$work/data" "$@"
}

# The transcripts' common parts: the way to the video modes; the i-glasses! screen opened without a
# port (Up finds no row above the port's), COM1 chosen, tracking switched on outside the i-glasses!
# mode (which starts nothing) and the mode set with Enter; the way back and out.
opening="menu -1
menu 0
menu 21
menu 22
menu 23"
iglasses_feed="28 $up $right $up $up $right $esc
23 $enter"
iglasses="menu 28
setup 28: Датчик ориентации: Выкл (dim) | Гашение рывков: (dim) | >Порт датчика: НЕТ | IRQ: (dim) | Яркость: 4/12
keys: screen 28 took -4
keys: screen 28 took -7
setup 28: Датчик ориентации: Выкл | Гашение рывков: 4/8 | >Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -4
setup 28: Датчик ориентации: Выкл | >Гашение рывков: 4/8 | Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -4
setup 28: >Датчик ориентации: Выкл | Гашение рывков: 4/8 | Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -7
setup 28: >Датчик ориентации: Вкл | Гашение рывков: 4/8 | Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -10
menu 23
keys: screen 23 took -1"
closing="menu 23
menu 22
menu 21
menu 0
menu 41"

# ---- With the tracker on COM1 and the helmet: the tracker starts with the mode and stays on; Left
# and Right switch it; a port step switches it off first. The helmet's stereo screen shows tracking
# on, the helmet's mode starts it, Left and Enter switch it; its mono screen has two rows.
want devices <<EOF
VFX1 HEADGEAR VR System: VFX1Mono VFX1Stereo
$opening
keys: screen 23 took 115
$iglasses
headtrack: on
keys: screen 23 took 115
menu 28
setup 28: >Датчик ориентации: Вкл | Гашение рывков: 4/8 | Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -6
headtrack: off
setup 28: >Датчик ориентации: Выкл | Гашение рывков: 4/8 | Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -7
headtrack: on
setup 28: >Датчик ориентации: Вкл | Гашение рывков: 4/8 | Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -5
setup 28: Датчик ориентации: Вкл | >Гашение рывков: 4/8 | Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -5
setup 28: Датчик ориентации: Вкл | Гашение рывков: 4/8 | >Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -7
headtrack: off
setup 28: Датчик ориентации: Выкл | Гашение рывков: 4/8 | >Порт датчика: COM2  (адр.: 2F8) | IRQ: 3 | Яркость: 4/12
keys: screen 28 took -6
setup 28: Датчик ориентации: Выкл | Гашение рывков: 4/8 | >Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -10
menu 23
keys: screen 23 took 115
menu 27
setup 27: >Датчик ориентации: Вкл | Яркость: 4/12 | Расстояние: 3/12 | Сведение: 10/12 | Оружие: 1/12 | СТАНДАРТ. ПАРАМЕТРЫ
keys: screen 27 took -10
menu 23
keys: screen 23 took -1
headtrack: on
keys: screen 23 took 115
menu 27
setup 27: >Датчик ориентации: Вкл | Яркость: 4/12 | Расстояние: 3/12 | Сведение: 10/12 | Оружие: 1/12 | СТАНДАРТ. ПАРАМЕТРЫ
keys: screen 27 took -6
headtrack: off
setup 27: >Датчик ориентации: Выкл | Яркость: 4/12 | Расстояние: 3/12 | Сведение: 10/12 | Оружие: 1/12 | СТАНДАРТ. ПАРАМЕТРЫ
keys: screen 27 took -1
headtrack: on
setup 27: >Датчик ориентации: Вкл | Яркость: 4/12 | Расстояние: 3/12 | Сведение: 10/12 | Оружие: 1/12 | СТАНДАРТ. ПАРАМЕТРЫ
keys: screen 27 took -5
setup 27: Датчик ориентации: Вкл | >Яркость: 4/12 | Расстояние: 3/12 | Сведение: 10/12 | Оружие: 1/12 | СТАНДАРТ. ПАРАМЕТРЫ
keys: screen 27 took -7
setup 27: Датчик ориентации: Вкл | >Яркость: 5/12 | Расстояние: 3/12 | Сведение: 10/12 | Оружие: 1/12 | СТАНДАРТ. ПАРАМЕТРЫ
keys: screen 27 took -10
menu 23
keys: screen 23 took 115
menu 26
setup 26: >Датчик ориентации: Вкл | Яркость: 5/12
keys: screen 26 took -10
$closing
EOF
run devices "23 $up $up $s
$iglasses_feed $s
28 $left $right $down $down $right $left $esc
23 $up $s
27 $esc
23 $enter $s
27 $left $enter $down $right $esc
23 $up $s
26 $esc" KUV_COM1=iglasses KUV_VDOS_HELMET=1

# ---- Without them: a silent COM1 and no helmet. S on the helmet's note (three rows up from the
# last mode) opens nothing; the mode's start of the silent tracker falls back to off, and so does
# switching it on in the mode.
want none <<EOF
VFX1 HEADGEAR VR System: !VFX1 не найден
$opening
keys: screen 23 took 115
keys: screen 23 took 115
$iglasses
keys: screen 23 took 115
menu 28
setup 28: >Датчик ориентации: Выкл | Гашение рывков: 4/8 | Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -7
keys: screen 28 took -5
setup 28: Датчик ориентации: Выкл | >Гашение рывков: 4/8 | Порт датчика: COM1  (адр.: 3F8) | IRQ: 4 | Яркость: 4/12
keys: screen 28 took -10
$closing
EOF
run none "23 $up $up $up $s $down $s
$iglasses_feed $s
28 $right $down $esc" KUV_COM1=none

echo "ok: $name lists the helmet's modes and runs the trackers' setup with the devices and without"
