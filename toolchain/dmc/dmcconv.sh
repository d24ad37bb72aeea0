#!/bin/sh
# Converts every sound file in the PCM directory into a .dmc sample beside it.
# Usage: dmcconv.sh SOURCE
# The directory is $PCM_INCLUDE, or the source file's own one when that is empty.
# Runs in a bare environment (no PATH, HOME or locale), so it uses shell
# builtins only and finds dmcconv beside itself.

if [ "$#" -ne 1 ]; then
  printf '%s\n' 'dmcconv.sh: usage: dmcconv.sh SOURCE' >&2
  exit 2
fi

case $0 in
  */*) here=${0%/*} ;;
  *) here=. ;;
esac
converter=$here/bin/dmcconv
if [ ! -x "$converter" ]; then
  printf 'dmcconv.sh: %s: the converter is missing\n' "$converter" >&2
  exit 1
fi

if [ -n "${PCM_INCLUDE-}" ]; then
  directory=$PCM_INCLUDE
else
  case $1 in
    */*) directory=${1%/*} ;;
    *) directory=. ;;
  esac
  # A source right under / leaves nothing before its slash.
  [ -n "$directory" ] || directory=/
fi
if [ ! -d "$directory" ]; then
  printf 'dmcconv.sh: %s: no such directory\n' "$directory" >&2
  exit 1
fi

status=0
found=0
for sound in "${directory%/}"/*; do
  [ -f "$sound" ] || continue
  case $sound in
    *.[Ww][Aa][Vv] | *.[Aa][Ii][Ff] | *.[Aa][Ii][Ff][Ff] | *.[Ff][Ll][Aa][Cc] | *.[Oo][Gg][Gg]) ;;
    *) continue ;;
  esac
  found=1
  "$converter" -- "$sound" || status=1
done

if [ "$found" -eq 0 ]; then
  printf 'dmcconv.sh: %s: no sound files (.wav .aif .aiff .flac .ogg) to convert\n' "$directory"
fi
exit "$status"
