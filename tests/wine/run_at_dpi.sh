#!/usr/bin/env bash
# Runs a test program under Wine at another system DPI, in a copy of the
# build's prefix made for that DPI (the shared prefix stays at 96): the
# copy's LogPixels is set and it draws through the X11 driver on a virtual
# 1920 x 1080 screen (Xvfb), where a dialog grown to 150 % fits as it does
# on the screens that scaling is used with (the null driver's screen is
# 1024 x 768). The copy's server and desktop start without the caller's
# pipe (see scripts/wine-env.sh), the program runs with VEK_EXPECT_DPI
# telling it the DPI, and the copy's server stops again.
# Usage: run_at_dpi.sh DPI PROGRAM [ARGS...]
set -u
dpi=$1 program=$2
shift 2
here=$(cd "$(dirname "$0")/../.." && pwd)
shared="${WINEPREFIX:-$here/build/wineprefix}"
copy="$(dirname "$shared")/wineprefix-dpi$dpi"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$copy/.vek-dpi" ]; then
  rm -rf "$copy"
  cp -a "$shared" "$copy" || { echo "cannot copy $shared"; exit 1; }
  WINEPREFIX="$copy" wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    </dev/null >/dev/null 2>&1
  WINEPREFIX="$copy" wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f </dev/null >/dev/null 2>&1
  # The registry is written out when the copy's server stops; the DPI is
  # read when a desktop starts.
  WINEPREFIX="$copy" wineserver -k 2>/dev/null
  WINEPREFIX="$copy" wineserver -w 2>/dev/null
  touch "$copy/.vek-dpi"
fi

export WINEPREFIX="$copy" VEK_EXPECT_DPI="$dpi"
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  wineserver -p 2>/dev/null || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  wine notepad.exe </dev/null >/dev/null 2>&1 &
  sleep 1
  wine "$@"
  rc=$?
  wineserver -k 2>/dev/null
  exit $rc' run_at_dpi "$program" "$@"
