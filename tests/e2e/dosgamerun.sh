# The helpers of a menu-driven run of a DOS program (KuvMMX or Kuv) under Xvfb: its window's title,
# the wait for its intro movie and the virtual machine's processor (KUV_VDOS_MMX) from the program's
# name, then gamerun.sh's helpers. Sourced after xwait.sh with d3 (the program), mkdata and xgrab set.
game_title="K.U.V."
# every frame of the intro movie decoded, and some shown, before the titles take keys
movie_wait='^movie: \([1-9][0-9]*\) of \1 frames decoded, [1-9]'
# the DOS programs have no second sound screen: the screens after it are numbered one lower
quit_screen=41
case "$(basename "$d3")" in
  KuvMMX) export KUV_VDOS_MMX=1 ;;
  Kuv) export KUV_VDOS_MMX=0 ;;
  *) echo "FAIL: $(basename "$0") is for KuvMMX and Kuv, not $d3"; exit 1 ;;
esac
. "$(dirname "${BASH_SOURCE[0]}")/gamerun.sh"
