#!/usr/bin/env bash
# The DOS sound layer in real time on the sample data set, played through SDL's disk audio driver:
# two seconds of wind, an engine, shots and CD music must come out of the device, not silence.
set -u
mkdata="$1"; probe="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out.txt" 2>/dev/null; exit 1; }

"$mkdata" "$work/data" >/dev/null || fail "mkdata"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" KUV_SOUND_SINK=sdl KUV_HEADLESS=1 \
  timeout 120 "$probe" "$work/data" 2 >"$work/out.txt" 2>&1
code=$?
[ "$code" = 124 ] && fail "sndprobe did not end within 120 s"
[ "$code" = 0 ] || fail "sndprobe ended with $code"
cat "$work/out.txt"
grep -q "sndprobe: bank SOUND.snd2x2.bnk, output 22050 Hz, 6 modes" "$work/out.txt" || fail "driver set-up"
grep -q "sndprobe: CD track [2-7]$" "$work/out.txt" || fail "no CD track"
grep -q "wind playing" "$work/out.txt" || fail "the background channel is not playing"
grep -q "engine playing" "$work/out.txt" || fail "the engine loop is not playing"
grep -q "[1-9][0-9]* shots queued" "$work/out.txt" || fail "no shot was queued"
grep -q "sndprobe: done" "$work/out.txt" || fail "no orderly end"
# 16-bit stereo at 22050 Hz: at least a second of it, and loud somewhere.
python3 - "$work/out.raw" <<'PY' || fail "output"
import array, sys
data = array.array("h")
with open(sys.argv[1], "rb") as f:
    data.frombytes(f.read())
frames = len(data) // 2
peak = max((abs(v) for v in data), default=0)
print("sndprobe output: %d frames, peak %d" % (frames, peak))
sys.exit(0 if frames >= 22050 and peak > 1000 else 1)
PY
