#!/usr/bin/env bash
# One player's settings kept by all four programs on one data folder, under Xvfb on the sample data:
# each program saves the player's file with its own sections and keys and keeps the other builds'
# as they were. Each program is started and ended in order (SIGTERM once it has loaded, or its quit
# menu), and must have saved the file anew.
#   windows: KuvWinD3 turns lights and shadows off and the brightness up in its picture screen, and
#     its file is given a sampling rate of the Windows programs' own (48000); KuvMMX and Kuv, run
#     with -NoSound, and KuvWinGL start and end, each keeping the three as they were; KuvWinD3
#     shows its picture screen as it was left and saves the same values again; with a larger window
#     in KuvWinD3.INI it saves one video mode of its own, that window's, beside the DOS programs'.
#   dos: the player's file KuvMMX saved, with its CD volume "the drive's own" (-1) that the Windows
#     programs cannot take, is given a screen size, video mode, voice-chat mode and headset
#     brightness of the DOS programs' own, and a Windows brightness written by hand in lower case;
#     KuvMMX saves them as its own and keeps the hand-written line; KuvWinD3 reads that line and
#     saves it as its own; KuvWinGL starts and ends; Kuv, then KuvMMX save them again.
#   sound_off: the player's sound settings, none of them either kind's default, kept by each program
#     started without sound: KuvWinD3, KuvWinGL and KuvMMX with -NoSound, Kuv with DIG.INI's driver
#     missing.
# usage: run_usercfg.sh windows|dos|sound_off KuvWinD3 KuvWinGL KuvMMX Kuv mkdata xgrab newplayer
# Exit 77 (skipped) only when Xvfb itself is missing.
set -u
. "$(dirname "$0")/xwait.sh"
order="$1"; d3="$2"; gl="$3"; mmx="$4"; kuv="$5"; mkdata="$6"; xgrab="$7"; newplayer="$8"
. "$(dirname "$0")/gamerun.sh"

cfg="$work/data/user1.cfg"
"$mkdata" "$work/data" >/dev/null || fail "mkdata"
for program in "$d3" "$gl" "$mmx" "$kuv"; do
  ln -s "$program" "$work/data/" || fail "link $program"
done
"$newplayer" "$work/data" tester || fail "newplayer"

# Status 0 when the player's file holds every line given (each ended by CR LF); `missing` names the
# first it lacks.
has_lines() {
  local line
  for line in "$@"; do
    grep -qxF "$line"$'\r' "$cfg" 2>/dev/null || { missing="$line"; return 1; }
  done
}
# expect_lines WHEN LINE...: fails the run when the player's file lacks a line.
expect_lines() {
  local when="$1"; shift
  has_lines "$@" || fail "after $when the player's file lacks '$missing':"$'\n'"$(cat "$cfg" 2>/dev/null)"
}

file_id() { stat -c %i "$cfg" 2>/dev/null; }

# The options each kind's programs are started with. A DOS program whose sound starts without a
# recording device switches voice chat off and saves it so (its sound layer's rule, which the files
# do not decide): with the sound off it keeps the file's values, which are what these runs look at.
windows_options=()
dos_options=(-NoSound)

# stop_after_loading NAME [headless]: starts the program NAME of the data folder, lets it load the
# player, ends it with SIGTERM and waits for its orderly end; it must have saved the player's file.
stop_after_loading() {
  local name="$1" before out="$work/out-$1.txt"
  before="$(file_id)"
  rm -f "$out"
  local options=("${windows_options[@]}")
  case "$name" in KuvMMX|Kuv) options=("${dos_options[@]}") ;; esac
  if [ "${2:-}" = headless ]; then
    (cd "$work/data" && KUV_HEADLESS=1 exec "./$name" "${options[@]}" >"$out" 2>&1) &
  else
    (cd "$work/data" && exec "./$name" "${options[@]}" >"$out" 2>&1) &
  fi
  game_pid=$!
  wait_until -p "$game_pid" 180 "$name to load" grep -q "Game loading" "$out" || fail "$waited"
  ended_in_order TERM "$game_pid" "$out" "$name" || fail "$waited"
  game_pid=""
  [ -n "$(file_id)" ] && [ "$(file_id)" != "$before" ] || fail "$name did not save the player's file"
}

# KuvWinD3's picture screen reached from the main menu: the settings screen's first row, then its
# first row. The picture screen's pulsing cursor bar on its first row (outside it the screen is still,
# and its values' change, the text of one row and the slider of another, is a mean of 0.04):
cursor="20 46 110 20"
to_picture_screen() {
  to_screen 21 Down Return
  to_screen 22 Return
}
# Back to the main menu (on its settings row), then its quit.
leave_picture_screen() {
  to_screen 21 Escape
  to_screen 0 Escape
  press Up
  quit_from_menus
}

# Lines of each build's own that the other build has no key for, and a sampling rate of the Windows
# programs' own, which the DOS programs, run without sound, keep as written.
windows_lines=("graphics LightAndShadows      0" "graphics Gamma                6"
               "sound SamplingRate         48000")

# The player's file's VideoMode lines of the Windows programs' form (the window's size).
window_modes() { grep -a "^graphics VideoMode *[0-9][0-9]*x[0-9][0-9]*"$'\r'"\$" "$cfg" | tr -d '\r'; }
dos_sections() {
  local key
  for key in "controls CyberPuckEnabled " "net PhoneMode " "graphics ScreenSize " "SimulEyes HiRefresh " \
             "VFX1 Brightness " "iGlasses HTrackingSmooth " "EyeFx Weapon "; do
    grep -q "^$key" "$cfg" || fail "after $1 the player's file lacks the DOS line '$key':"$'\n'"$(cat "$cfg")"
  done
}

windows_first() {
  start
  to_picture_screen
  grab_steady 0.05 "$work/before.ppm" $cursor
  # Свет и тени to Нет, Яркость one step up, and the cursor back on the first row
  press Down Down Right Down Down Down Right Up Up Up Up Up
  grab_steady 0.05 "$work/set.ppm" $cursor
  "$xgrab" -compare "$work/before.ppm" "$work/set.ppm" 0.01 $cursor &&
    fail "the picture screen shows no change of its settings"
  leave_picture_screen
  # the rate the Windows program plays at, set in its file
  sed -i 's/^\(sound SamplingRate *\)22050/\148000/' "$cfg"
  expect_lines "KuvWinD3 set them" "${windows_lines[@]}"
  stop_after_loading KuvMMX headless
  expect_lines KuvMMX "${windows_lines[@]}"
  dos_sections KuvMMX
  stop_after_loading Kuv headless
  expect_lines Kuv "${windows_lines[@]}"
  stop_after_loading KuvWinGL
  expect_lines KuvWinGL "${windows_lines[@]}"
  dos_sections KuvWinGL
  start
  to_picture_screen
  grab_alike "$work/set.ppm" "$work/again.ppm" 0.01 $cursor ||
    fail "KuvWinD3's picture screen does not show the settings it saved before"
  leave_picture_screen
  expect_lines "KuvWinD3 again" "${windows_lines[@]}"
  dos_sections "KuvWinD3 again"
  [ "$(window_modes)" = "graphics VideoMode            640x480" ] ||
    fail "KuvWinD3's video mode is not its window's:"$'\n'"$(cat "$cfg")"
  printf '[WINDOW]\r\nWIDTH=800\r\nHEIGHT=600\r\n' >"$work/data/KuvWinD3.INI"
  stop_after_loading KuvWinD3 headless
  [ "$(window_modes)" = "graphics VideoMode            800x600" ] ||
    fail "after KuvWinD3 in a larger window the player's file lacks its one video mode:"$'\n'"$(cat "$cfg")"
  expect_lines "KuvWinD3 in a larger window" "graphics VideoMode            VGA_320x200" "${windows_lines[@]}"
}

# The DOS programs' own values, none of them their default.
dos_lines=("graphics ScreenSize           3" "graphics VideoMode            VGAX_320x240"
           "net PhoneMode            1" "VFX1 Brightness              9")
dos_first() {
  stop_after_loading KuvMMX headless
  # no CD track has played: the CD volume is the drive's own
  dos_lines+=("sound VolumeCD                 -1")
  expect_lines "KuvMMX started first" "${dos_lines[-1]}"
  # what the DOS setup screens would have set, in the file KuvMMX wrote
  sed -i -e 's/^\(graphics ScreenSize *\)[0-9]*/\13/' -e 's/^\(graphics VideoMode *\)VGA_320x200/\1VGAX_320x240/' \
    -e 's/^\(net PhoneMode *\)[0-9]*/\11/' -e 's/^\(VFX1 Brightness *\)[0-9]*/\19/' "$cfg"
  expect_lines "the DOS settings were set" "${dos_lines[@]}"
  # a brightness of the Windows programs set by hand, its key in another letter case than theirs:
  # the DOS programs keep it, the Windows programs read it and save it in their own case
  printf 'graphics gamma 3\r\n' >>"$cfg"
  stop_after_loading KuvMMX headless
  expect_lines "KuvMMX read and saved them" "${dos_lines[@]}" "graphics gamma 3"
  stop_after_loading KuvWinD3 headless
  dos_lines+=("graphics Gamma                3")
  expect_lines KuvWinD3 "${dos_lines[@]}"
  [ "$(grep -aic '^graphics  *gamma ' "$cfg")" = 1 ] ||
    fail "after KuvWinD3 the player's file has not one Gamma line:"$'\n'"$(cat "$cfg")"
  stop_after_loading KuvWinGL
  expect_lines KuvWinGL "${dos_lines[@]}"
  grep -q "^sound S3DMode " "$cfg" || fail "the Windows programs' sound lines are missing"
  stop_after_loading Kuv headless
  expect_lines Kuv "${dos_lines[@]}"
  stop_after_loading KuvMMX headless
  expect_lines "KuvMMX again" "${dos_lines[@]}"
  grep -q "^sound S3DMode " "$cfg" || fail "the DOS programs lost the Windows programs' sound lines"
}

# The player's sound settings, key and value, none of them either kind's default: the sound
# section's keys, the Windows programs' own among them, and the DOS programs' voice-chat keys.
sound_values=(VolumeMaster 7 VolumeCD 6 VolumeFX 4 VolumeNature 3 Redbook 0 ContinuousFX 0 Nature 0
              ReverseStereo 1 S3DMode Software SpeakerType Headphones SpeakerGeometry Wide Reverberation 1
              AllSounds3D 1 PhoneMode 2 PhoneNEmit 3 SamplingRate 11025 BitsPerSample 8 UseStereo 0)
dos_voice_values=(PhoneMode 2 PhoneNEmit 4)

# sound_lines SECTION KEY VALUE...: the lines in the form the Windows programs write them in.
sound_lines() {
  local section="$1" i
  shift
  for ((i = 1; i < $#; i += 2)); do
    printf '%s %-20s %s\r\n' "$section" "${!i}" "${@:i+1:1}"
  done
}
# sound_kept WHEN SECTION KEY VALUE...: fails the run unless the player's file has one line of each
# key of the section, with its value (either kind's spacing).
sound_kept() {
  local when="$1" section="$2" i key lines
  shift 2
  for ((i = 1; i < $#; i += 2)); do
    key="${!i}"
    lines="$(grep -a "^$section $key " "$cfg" | tr -d '\r' | awk '{ print $3 }' | tr '\n' ' ')"
    [ "$lines" = "${@:i+1:1} " ] ||
      fail "after $when the player's file has '$lines' for $section $key, not ${*:i+1:1}:"$'\n'"$(cat "$cfg")"
  done
}
sound_all_kept() {
  sound_kept "$1" sound "${sound_values[@]}"
  sound_kept "$1" net "${dos_voice_values[@]}"
}

sound_off_first() {
  { sound_lines sound "${sound_values[@]}"; printf '\r\n'; sound_lines net "${dos_voice_values[@]}"; } >"$cfg"
  sound_all_kept "the sound settings were set"
  windows_options=(-NoSound)
  stop_after_loading KuvWinD3 headless
  sound_all_kept "KuvWinD3 -NoSound"
  stop_after_loading KuvWinGL
  sound_all_kept "KuvWinGL -NoSound"
  stop_after_loading KuvMMX headless
  sound_all_kept "KuvMMX -NoSound"
  # DIG.INI names a driver that is not there: the sound stays off
  mv "$work/data/SOUND/KITOUT.DIG" "$work/data/SOUND/KITOUT.REC" "$work/" || fail "moving the sound driver away"
  dos_options=()
  stop_after_loading Kuv headless
  sound_all_kept "Kuv without a sound driver"
}

case "$order" in
  windows) windows_first ;;
  dos) dos_first ;;
  sound_off) sound_off_first ;;
  *) fail "usage: run_usercfg.sh windows|dos|sound_off ..." ;;
esac
echo "ok: usercfg $order"
