#!/bin/sh
# Compiles one song into NAME.nsf beside it with the bundle's own compiler.
# The compile job runs this with no PATH, HOME or locale, and only
# PCM_INCLUDE set, so it uses nothing but shell builtins and finds mmlc from
# its own path, wherever the bundle is installed.
if [ "$#" -ne 1 ]; then
  printf '%s\n' "usage: makensf.sh SONG.mml" >&2
  exit 2
fi
case $0 in
  */*) here=${0%/*} ;;
  *) here=. ;;
esac
mmlc=$here/../bin/mmlc
if [ -n "${PCM_INCLUDE-}" ]; then
  exec "$mmlc" -I "$PCM_INCLUDE" -- "$1"
fi
exec "$mmlc" -- "$1"
