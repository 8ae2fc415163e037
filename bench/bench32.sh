#!/usr/bin/env bash
# The figures users get: the DLL is 32-bit code, and FFTW has no 32-bit
# build here. Times ForwardFftInPlace and RealForwardFft natively (against
# FFTW's complex and r2c transforms) and as 32-bit code under Wine, the scan
# of the 60-minute file natively, in numpy and as 32-bit code under Wine
# (on all helpers and on one, and through vekhost analyze), the real-time
# spectrum's redraw, and the peak cache pass against a plain read of
# the same 1 GiB file natively and under Wine (with the loader dialog), and
# the opening of the 60-minute file in the DLL against a plain read of it
# (and through vekhost), all in this one run, and prints them side by
# side. Every FFT figure is the worst placement of its size.
#
#   bash bench/bench32.sh [runs]        (default 3; needs the native and
#                                        win32 trees configured)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
cmake --build build/native -j 4 --target vek_fft_bench vek_scan_bench vek_peak_bench >/dev/null
cmake --build build/win32 -j 4 --target vb_fft vb_scan vb_peak vb_open vb_spectrum vekhost VekReader >/dev/null
source scripts/wine-env.sh

work=$(mktemp -d)
trap 'wine_down; rm -rf "$work"' EXIT
echo "processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) threads"

echo "== native"
# The benchmark's exit status tells whether its own targets were met; the
# table is wanted either way.
build/native/bin/vek_fft_bench "$runs" | tee "$work/native.txt" || true
echo "== 32-bit under Wine"
wine_up
wine build/win32/bin/vb_fft.exe "$runs" </dev/null | tr -d '\r' | tee "$work/win32.txt"

# The first table of each (the implementation chosen at run time); the
# native one's rows: N best worst MEASURE ESTIMATE ..., the 32-bit one's:
# N best worst plain-best plain-worst. The real-input tables follow
# "RealForwardFft": N best worst r2c ... natively, as above in 32 bits.
first_rows() { awk '/^ *[0-9]+ /{print} /^$/{if (seen) exit} /^ *[0-9]+ /{seen=1}' "$1"; }
real_rows() { awk '/^RealForwardFft/{on=1; next} on && /^ *[0-9]+ /{print; seen=1; next} on && seen{exit}' "$1"; }
# A native and a 32-bit table side by side, joined by N: TITLE REFERENCE
# NATIVE-ROWS 32-BIT-ROWS.
side_by_side() {
  echo
  echo "== $1, worst placement per size [us]"
  printf "%7s %12s %12s %12s %14s %14s %14s %14s\n" N "native" "$2" "32-bit" "native/ref" "32-bit/native" \
    "32-bit/ref" "32-bit plain"
  join <(echo "$3" | awk '{print $1, $3, $4}' | sort -k1,1) <(echo "$4" | awk '{print $1, $3, $5}' | sort -k1,1) |
    sort -n | awk '{printf "%7d %12.3f %12.3f %12.3f %14.3f %14.3f %14.3f %14.3f\n",
                           $1, $2, $3, $4, $2 / $3, $4 / $2, $4 / $3, $5}'
}
side_by_side ForwardFftInPlace FFTW_MEASURE "$(first_rows "$work/native.txt")" "$(first_rows "$work/win32.txt")"
side_by_side RealForwardFft "r2c MEASURE" "$(real_rows "$work/native.txt")" "$(real_rows "$work/win32.txt")"

echo
echo "== scan of the 60-minute stereo file (N = 4096, 50 %, Hann)"
build/native/bin/vek_scan_bench --keep "$work/scan" | tee "$work/scan.txt"
wine build/win32/bin/vb_scan.exe "$(winepath -w "$work/scan.wav" 2>/dev/null)" \
  "$(winepath -w "$work/scan.f64" 2>/dev/null)" </dev/null | tr -d '\r' | tee "$work/scan32.txt"
numpy=$(sed -n 's/.*numpy \([0-9.]*\) s$/\1/p' "$work/scan.txt")
native=$(sed -n 's/^ours \([0-9.]*\) s.*/\1/p' "$work/scan.txt")
native1=$(sed -n 's/.*one helper \([0-9.]*\) s,.*/\1/p' "$work/scan.txt")
bits32=$(sed -n 's/^32-bit scan \([0-9.]*\) s.*/\1/p' "$work/scan32.txt")
bits32one=$(sed -n 's/.*one helper \([0-9.]*\) s .*/\1/p' "$work/scan32.txt")
# Through the host, best of 3 each: the whole of vekhost analyze (host
# start, header, scan, CSV), and the scan in the DLL's own dialog (its
# fixed 100 ms start timer included) as what --scan adds to --open.
scanwav=$(winepath -w "$work/scan.wav" 2>/dev/null)
seconds() { local t0 t1; t0=$(date +%s.%N); wine build/win32/bin/vekhost.exe "$@" </dev/null >/dev/null 2>&1 || true
            t1=$(date +%s.%N); awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'; }
best_of_3() { for i in 1 2 3; do seconds "$@"; done | sort -n | head -1; }
analyze=$(best_of_3 analyze "$scanwav" --window hann --size 4096 --overlap 50 \
            --csv "$(winepath -w "$work/scan.csv" 2>/dev/null)")
openOnly=$(best_of_3 run --open "$scanwav")
openScan=$(best_of_3 run --open "$scanwav" --scan 0 "$(( $(stat -c %s "$work/scan.wav") / 4 - 12 ))")
awk -v n="$native" -v n1="$native1" -v p="$numpy" -v w="$bits32" -v w1="$bits32one" -v a="$analyze" \
    -v o="$openOnly" -v os="$openScan" 'BEGIN {
  printf "scan: native %.3f s (%.3f x numpy, %.3f x one helper %.3f s)\n", n, n / p, n / n1, n1
  printf "      32-bit under Wine %.3f s (%.3f x numpy, %.3f x one helper %.3f s, %.3f x native)\n", w, w / p, w / w1, w1, w / n
  printf "      in the DLL, vekhost run --open --scan less --open: %.3f s (%.3f x numpy)\n", os - o, (os - o) / p
  printf "      vekhost analyze under Wine, whole command %.3f s (%.3f x numpy); numpy %.3f s\n", a, a / p, p }'

echo
echo "== the real-time spectrum's redraw (8 channels, N = 32768), 32-bit under Wine"
wine build/win32/bin/vb_spectrum.exe </dev/null | tr -d '\r'

echo
echo "== peak cache pass against a plain read of a 1 GiB file (worst and best round)"
echo "native:"
build/native/bin/vek_peak_bench --keep "$work/peak.wav"
echo "32-bit under Wine (the pass, and the loader dialog's whole job):"
wine build/win32/bin/vb_peak.exe --no-large "$(winepath -w "$work/peak.wav" 2>/dev/null)" </dev/null | tr -d '\r'

# What users wait for: the 60-minute file opened in the DLL by a fresh
# plug-in object each round, its stages from the plug-in's own debug lines,
# against a plain read of the same file in the same round: the loader pass
# plus the first redraws (the target), and beside it the whole open with
# the load dialog's fixed 100 ms start timer.
echo
echo "== opening the 60-minute stereo file in the DLL (vb_open.exe), page cache warm"
scanwav=$(winepath -w "$work/scan.wav" 2>/dev/null)
wine build/win32/bin/vb_open.exe "$scanwav" </dev/null | tr -d '\r'

# The same through the host's command line, as a cross-check: the host's
# start alone, then with the 60-minute file opened, best of 3 each.
echo
echo "== vekhost run --open of the same file, best of 3 [s]"
alone=$(best_of_3 run)
opened=$(best_of_3 run --open "$scanwav")
awk -v a="$alone" -v o="$opened" 'BEGIN {
  printf "host start %.3f s, with --open %.3f s: the open costs %.3f s (host process included)\n", a, o, o - a }'
