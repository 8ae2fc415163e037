#!/usr/bin/env bash
# Runs a test program under Wine in a Unix locale that this machine may
# not have installed: the locale is compiled from the system's locale
# sources into the build tree once, and named by LOCPATH. Wine takes the
# process's ANSI code page from it (ja_JP gives 932) and its file names'
# Unix encoding (UTF-8).
# Usage: run_in_locale.sh LOCALE CHARMAP PROGRAM [ARGS...]
set -u
locale=$1 charmap=$2 program=$3
shift 3
dir="$(cd "$(dirname "$program")/.." && pwd)/locale"
name="$locale.$charmap"
if [ ! -d "$dir/$name" ]; then
  mkdir -p "$dir"
  localedef -i "$locale" -f "$charmap" "$dir/$name" >/dev/null 2>&1
  [ -d "$dir/$name" ] || { echo "cannot compile the locale $name (localedef)"; exit 1; }
fi
LOCPATH="$dir" LC_ALL="$name" exec wine "$program" "$@"
