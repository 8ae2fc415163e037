#!/usr/bin/env bash
# Checks what a host sees of the DLL's file: PE32 for i386, exactly the two
# undecorated exports, and imports of system DLLs only (the runtime is
# linked statically, so nothing from MinGW may be imported).
# Usage: check_dll.sh OBJDUMP DLL
set -u
objdump=$1 dll=$2
dump=$("$objdump" -p "$dll") || { echo "cannot read $dll"; exit 1; }
fail=0
grep -q "file format pei-i386" <<<"$dump" || { echo "not a pei-i386 file"; fail=1; }
grep -qE "Magic[[:space:]]+010b" <<<"$dump" || { echo "not PE32 (magic 010b)"; fail=1; }

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
[ "$exports" = "GetInfoEffect LoadEffect " ] || { echo "exports: '$exports' (expected exactly GetInfoEffect and LoadEffect)"; fail=1; }

system="kernel32.dll user32.dll gdi32.dll msimg32.dll comdlg32.dll shell32.dll comctl32.dll msvcrt.dll advapi32.dll"
for name in $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z'); do
  case " $system " in
    *" $name "*) echo "import: $name" ;;
    *) echo "import of a non-system DLL: $name"; fail=1 ;;
  esac
done
echo "exports: $exports"
[ $fail -eq 0 ] && echo "DLL interface: ok"
exit $fail
