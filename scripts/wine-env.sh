# Sourced by the scripts: the Wine prefix of the build, headless.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${WINEPREFIX:-$here/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
# Start the server, services and desktop without a pipe, and keep the
# desktop alive: a ctest pipe inherited by Wine's helpers would never close.
wine_up() {
  # An already running server makes -p fail; that server serves as well.
  wineserver -p 2>/dev/null || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  wine notepad.exe </dev/null >/dev/null 2>&1 &
  sleep 1
}
wine_down() { wineserver -k 2>/dev/null || true; }
