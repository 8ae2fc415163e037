#!/usr/bin/env bash
# Checks that docs/windows.md and the DLL's import table agree: every
# function the DLL imports has a row in the section of its DLL, and no row
# names a function that is not imported from that DLL. A row is a table
# line whose first cell is one name in backticks ("| `CreatePen` | ...");
# a section is a heading that names a DLL ("## gdi32.dll"). The C
# runtime's imports share one row whose first cell is `msvcrt.dll`: every
# name in backticks in its second cell is one of them.
# Usage: check_winapi_doc.sh OBJDUMP DLL DOC
set -u
objdump=$1 dll=$2 doc=$3
dump=$("$objdump" -p "$dll") || { echo "cannot read $dll"; exit 1; }
[ -r "$doc" ] || { echo "cannot read $doc"; exit 1; }

# "dll function" for every import, DLL names in lower case.
imported=$(sed -n '/The Import Tables/,/The Export Tables/p' <<<"$dump" |
  awk '/DLL Name:/ { dll = tolower($3); next }
       dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ { print dll, $3 }' | sort -u)
[ -n "$imported" ] || { echo "no imports found in $dll"; exit 1; }

documented=$(awk '
  /^#+ / { section = ""; for (i = 2; i <= NF; ++i) if (tolower($i) ~ /^[a-z0-9]+\.dll$/) section = tolower($i); next }
  /^\| *`msvcrt\.dll` *\|/ {
    split($0, cells, "|"); line = cells[3]
    while (match(line, /`[^`]+`/)) { print "msvcrt.dll", substr(line, RSTART + 1, RLENGTH - 2); line = substr(line, RSTART + RLENGTH) }
    next
  }
  /^\| *`[A-Za-z_][A-Za-z0-9_]*` *\|/ {
    name = $0; sub(/^\| *`/, "", name); sub(/`.*/, "", name)
    print (section == "" ? "no-section" : section), name
  }' "$doc" | sort -u)

missing=$(comm -23 <(echo "$imported") <(echo "$documented"))
extra=$(comm -13 <(echo "$imported") <(echo "$documented"))
fail=0
if [ -n "$missing" ]; then
  echo "imported but without a row in $doc:"; sed 's/^/  /' <<<"$missing"; fail=1
fi
if [ -n "$extra" ]; then
  echo "rows in $doc that name no import of that DLL:"; sed 's/^/  /' <<<"$extra"; fail=1
fi
echo "imports: $(wc -l <<<"$imported"), rows: $(wc -l <<<"$documented")"
[ $fail -eq 0 ] && echo "import table and docs/windows.md agree"
exit $fail
