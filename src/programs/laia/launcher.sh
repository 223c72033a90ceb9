#!/bin/sh
# Starts the installed game with the installed pictures (PREFIX/share/laia/pictures), and
# stays in the current folder, where a replay named by --record is written. The launcher
# may be reached through links (a ~/bin entry): follow them one by one to the installed
# copy, whose folder is PREFIX/bin.
self=$0
while [ -L "$self" ]; do
  link=$(readlink -- "$self") || exit 1
  case $link in
    /*) self=$link ;;
    *) self=$(dirname -- "$self")/$link ;;
  esac
done
prefix=$(cd -- "$(dirname -- "$self")/.." && pwd -P) || exit 1
exec "$prefix/libexec/laia/laia" --dir "$prefix/share/laia/pictures" "$@"
