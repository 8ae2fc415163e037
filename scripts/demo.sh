#!/usr/bin/env bash
# The demo: builds the plug-in and the reference host, then runs the host
# under Wine on a recording (a generated tone, or the file given: any WAV
# or raw file the plug-in plays, of 1 to 8 channels and any sample rate):
# writes the file's averaged spectrum, opens it in the plug-in, renders a
# few seconds of the output pins to a file, saves a preset, scans the
# spectrum of those seconds in the editor (logarithmic frequency axis) and
# takes a screenshot of the editor showing the scan. Results go to
# build/demo/. A file the plug-in does not take stops the demo with the
# host's reason, and no results are left behind.
# Usage: scripts/demo.sh [AUDIO_FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
bash scripts/build.sh win32

source scripts/wine-env.sh
host="$root/build/win32/bin/vekhost.exe"
out="$root/build/demo"
mkdir -p "$out"
results=("$out/render.wav" "$out/demo.vpreset" "$out/editor.png" "$out/spectrum.csv")
# Results of an earlier demo would pass for this one's if it stops early.
rm -f "${results[@]}" "$out/host.log" "$out/debug.log" "$out/analyze.log"
wine_up || true  # a server already running for the prefix is fine
trap wine_down EXIT

seconds=3
if [ $# -ge 1 ]; then
  [ -f "$1" ] || { echo "demo: no such file: $1" >&2; exit 1; }
  input=$(realpath "$1")
else
  input="$out/demo_tone.wav"
  wine "$host" tone "$input" --seconds 5 --rate 44100 --channels 2 --bits 16 </dev/null
fi

stop() {
  rm -f "${results[@]}"
  echo "demo: stopped: $1; vekhost's reason is above" >&2
  exit 1
}

# Paths are handed over as Unix paths; vekhost turns them into Wine's.
# The averaged spectrum of the whole recording, as the editor's FFT scan
# computes it; its report names the file's channels and sample rate.
if ! wine "$host" analyze "$input" --window hann --size 4096 --overlap 50 \
       --csv "$out/spectrum.csv" </dev/null 2>"$out/analyze.log"; then
  grep -v ' %$' "$out/analyze.log" >&2 || true
  stop "vekhost analyze of $input ended with an error"
fi
layout=$(sed -n 's/.* \([0-9][0-9]* channels*\), \([0-9][0-9]*\) Hz, frames .*/\1, \2 Hz/p' \
           "$out/analyze.log" | head -n 1)
rate=${layout##*, }
rate=${rate% Hz}
[ -n "$rate" ] || stop "vekhost analyze did not report the sample rate of $input"

# The host answers the file's own sample rate and gives the plug-in as
# many output pins as the file has channels. The run ends at --open, with
# exit status 1, when the plug-in does not take the file; a scan that
# reaches past a short file stops at its last frame.
wine "$host" run \
  --host-log "$out/host.log" \
  --debug-log "$out/debug.log" \
  --block 512 --type f32 \
  --open "$input" \
  --render $((rate * seconds)) --out "$out/render.wav" \
  --save-preset "$out/demo.vpreset" \
  --log-scale \
  --scan 0 $((rate * seconds)) \
  --screenshot "$out/editor.png" </dev/null ||
  stop "vekhost run on $input ended with an error (its logs are in $out)"

cat <<REPORT

demo results (build/demo/):
  recording opened     $input ($layout)
  rendered output      $out/render.wav   ($seconds s of the output pins, 32-bit float)
  saved preset         $out/demo.vpreset
  editor screenshot    $out/editor.png   (after an FFT scan of the first $seconds s, log axis)
  averaged spectrum    $out/spectrum.csv (FFT scan, Hann, N = 4096, 50 % overlap)
  host log             $out/host.log     (every HostCallback)
  debug log            $out/debug.log    (the plug-in's debugger output)
REPORT
