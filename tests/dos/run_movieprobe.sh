#!/usr/bin/env bash
# The intro movie of the sample data set in real time, its sound through SDL's disk audio driver:
# every frame decoded and shown at the movie's pace, the sound settings back afterwards, and the
# chord audible in the output.
set -u
mkdata="$1"; probe="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out.txt" 2>/dev/null; exit 1; }

"$mkdata" "$work/data" >/dev/null || fail "mkdata"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" KUV_SOUND_SINK=sdl KUV_HEADLESS=1 \
  timeout 120 "$probe" "$work/data" "$work/last.ppm" >"$work/out.txt" 2>&1
code=$?
[ "$code" = 124 ] && fail "movieprobe did not end within 120 s"
[ "$code" = 0 ] || fail "movieprobe ended with $code"
cat "$work/out.txt"
line="$(grep "frames decoded" "$work/out.txt")" || fail "no report"
echo "$line" | grep -q "45 of 45 frames decoded, 45 shown, period 66 ms" || fail "frames"
ms="$(echo "$line" | sed -n 's/.*fed, \([0-9]*\) ms$/\1/p')"
[ -n "$ms" ] && [ "$ms" -ge 2500 ] && [ "$ms" -le 6000 ] || fail "the movie took $ms ms, not about 3 s"
grep -q "sound back at 11025 Hz 16-bit" "$work/out.txt" || fail "settings not restored"
grep -q "movieprobe: done" "$work/out.txt" || fail "no orderly end"
[ -s "$work/last.ppm" ] || fail "no picture saved"
python3 - "$work/out.raw" "$work/last.ppm" <<'PY' || fail "output"
import array, sys
data = array.array("h")
with open(sys.argv[1], "rb") as f:
    data.frombytes(f.read())
peak = max((abs(v) for v in data), default=0)
print("movieprobe output: %d values, peak %d" % (len(data), peak))
with open(sys.argv[2], "rb") as f:
    ppm = f.read()
colours = len(set(ppm[i:i + 3] for i in range(15, len(ppm) - 3, 3 * 97)))
print("movieprobe picture: %d bytes, %d colours sampled" % (len(ppm), colours))
sys.exit(0 if peak > 1000 and colours > 8 else 1)
PY
